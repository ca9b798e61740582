/* Routines the external-procedure tests declare and call by name. */
#include <stdint.h>
#include <string.h>

int32_t bt_add(int32_t a, int32_t b) { return a + b; }
double bt_scale(double x, int32_t times) { return x * times; }
int32_t bt_length(const char *s) { return s ? (int32_t)strlen(s) : -1; }
void bt_twice(int32_t *value) { *value *= 2; }
/* Untyped buffer and a count: fills the buffer with its own indexes. */
void bt_fill(uint8_t *buffer, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = (uint8_t)i;
}
int32_t bt_is_true(int32_t b) { return b != 0; }

/* What the last calls handed over, for tests whose script cannot read results back. */
int32_t bt_stored = 0;
char bt_stored_text[64] = "";
void bt_store(int32_t a, int32_t b) { bt_stored = a + b; }
void bt_store_text(const char *s)
{
    strncpy(bt_stored_text, s ? s : "", sizeof bt_stored_text - 1);
}
