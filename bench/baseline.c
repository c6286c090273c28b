/* The baseline the programs are measured against: the least a line-by-line
 * responder can do.  It writes a prompt, then for every line it reads with
 * getline one fixed 40-byte reply and the prompt.  The first prompt is
 * flushed, so that it arrives before the first read, as the programs' do. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>

int main(void)
{
    static const char reply[] = "\x1b[36m0123456789abcdefghijklmnopqrstu\x1b[m\n"; /* 40 bytes */
    char* line = NULL;
    size_t size = 0;
    fputs("]] ", stdout);
    fflush(stdout);
    while (getline(&line, &size, stdin) != -1) {
        fwrite(reply, 1, sizeof reply - 1, stdout);
        fputs("]] ", stdout);
    }
    free(line);
    return 0;
}
