/* A library no one else loads: tests watch it stay loaded while a launcher holds it. */
int bt_probe(void) { return 7; }
