/* The baseline (bench/baseline.c) with the converted mode's work done by
 * the C library: every line it reads is made CP932 with iconv, and a reply
 * of the programs' usual size, a colour and nine kana and punctuation, is
 * made UTF-8 with iconv before it is written.  What a conversion of the
 * same bytes costs when the C library does it: reported beside the
 * programs, with no target. */
#define _POSIX_C_SOURCE 200809L
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>

static size_t convert(iconv_t cd, char* in, size_t size, char* out, size_t room)
{
    size_t left = room;
    iconv(cd, &in, &size, &out, &left);
    return room - left;
}

int main(void)
{
    static char utf8_reply[] = "\x1b[36mふーん、そうなのか\x1b[m\n"; /* 36 bytes, as the programs' average */
    iconv_t to_cp932 = iconv_open("CP932", "UTF-8"), to_utf8 = iconv_open("UTF-8", "CP932");
    if (to_cp932 == (iconv_t)-1 || to_utf8 == (iconv_t)-1) return 1;
    char reply[64], out[256], cp932[4096];
    const size_t reply_size = convert(to_cp932, utf8_reply, sizeof utf8_reply - 1, reply, sizeof reply);
    char* line = NULL;
    size_t size = 0;
    ssize_t n;
    fputs("]] ", stdout);
    fflush(stdout);
    while ((n = getline(&line, &size, stdin)) != -1) {
        convert(to_cp932, line, (size_t)n < sizeof cp932 / 2 ? (size_t)n : sizeof cp932 / 2, cp932, sizeof cp932);
        fwrite(out, 1, convert(to_utf8, reply, reply_size, out, sizeof out), stdout);
        fputs("]] ", stdout);
    }
    free(line);
    return 0;
}
