// Functions that do nothing, called by the server the way it calls the library's: the
// floor under any such function's time in a query (the server's legacy call itself).
extern "C" {

__attribute__((visibility("default"))) char *benchfloor_text(char *s)
{
    return s;
}

__attribute__((visibility("default"))) double benchfloor_number(const double *x, const double *)
{
    return *x;
}
}
