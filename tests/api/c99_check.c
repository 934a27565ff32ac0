/* A C99 program that includes the public header and calls into the library. */
#include <VantorAPIEx.h>

#include <stdio.h>
#include <string.h>

int main(void) {
    const char *text = PSErr2Str(0);
    int length = 0;
    if (text == NULL || strlen(text) == 0)
        return 1;
    if (PSGetCharLen(&length) != 0 || length != 512)
        return 2;
    printf("%s\n", text);
    return 0;
}
