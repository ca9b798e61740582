/* Routines the native call tests reach through libffi, as a script's
   external declarations would. */
#include <stdint.h>
#include <string.h>

int vrt_add(int a, int b) { return a + b; }
double vrt_scale(double x, int n) { return x * n; }
int vrt_len(const char *s) { return s ? (int)strlen(s) : -1; }
int vrt_wide_len(const uint16_t *s)
{
    int n = 0;
    while (s && s[n])
        ++n;
    return n;
}
const char *vrt_greeting(void) { return "\xcf\xf0\xe8\xe2\xe5\xf2"; } /* "Привет" in windows-1251 */
void vrt_inc(int *p) { ++*p; }
void vrt_halve(double *p) { *p /= 2; }
void vrt_rename(const char **s) { *s = (*s && (*s)[0] == 'a') ? "renamed" : "other"; }
int64_t vrt_sum(const int32_t *items, int64_t high)
{
    int64_t sum = 0;
    for (int64_t i = 0; i <= high; ++i)
        sum += items[i];
    return sum;
}
int vrt_tagged(void *self, int x) { return self ? x + 1000 : x; }
/* safecall: HRESULT result, the value through the last pointer */
int32_t vrt_safe_div(int a, int b, int *result)
{
    if (b == 0)
        return (int32_t)0x80020012; /* DISP_E_DIVBYZERO */
    *result = a / b;
    return 0;
}
