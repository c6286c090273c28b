/* Measures a program as bench/run needs it.
 *
 *   measure first-prompt PROGRAM      microseconds from the start to the
 *                                     first "]] " on its standard output
 *   measure converse INPUT PROGRAM    microseconds from the start to the end
 *                                     of its output, with INPUT as standard
 *                                     input, and its peak memory in KiB
 *
 * The program's environment is this one's. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_us(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

int main(int argc, char** argv)
{
    int first_prompt = argc == 3 && strcmp(argv[1], "first-prompt") == 0;
    int converse = argc == 4 && strcmp(argv[1], "converse") == 0;
    if (!first_prompt && !converse) {
        fprintf(stderr, "usage: measure first-prompt PROGRAM | measure converse INPUT PROGRAM\n");
        return 2;
    }
    const char* program = argv[argc - 1];
    int in[2], out[2];
    if (pipe(in) || pipe(out)) return 1;
    double start = now_us();
    pid_t child = fork();
    if (child == 0) {
        if (converse) {
            int file = open(argv[2], O_RDONLY);
            dup2(file, 0);
        } else {
            dup2(in[0], 0);
        }
        dup2(out[1], 1);
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        execl(program, program, (char*)NULL);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    static char buffer[1 << 16];
    size_t seen = 0;
    double end = 0;
    for (;;) {
        ssize_t n = read(out[0], buffer + (first_prompt ? seen : 0), first_prompt ? sizeof buffer - seen : sizeof buffer);
        if (n <= 0) break;
        if (first_prompt) {
            seen += (size_t)n;
            if (memmem(buffer, seen, "]] ", 3)) {
                end = now_us();
                break;
            }
        }
    }
    if (!end) end = now_us();
    if (first_prompt) kill(child, SIGKILL);
    close(in[1]);
    int status;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    if (first_prompt)
        printf("%.0f\n", end - start);
    else
        printf("%.0f %ld\n", end - start, usage.ru_maxrss);
    return 0;
}
