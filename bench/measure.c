/* Measures a program as bench/run needs it.
 *
 *   measure first-prompt PROGRAM      microseconds from the start to the
 *                                     first "]] " on its standard output
 *   measure converse INPUT PROGRAM    microseconds from the start to the end
 *                                     of its output, with INPUT as standard
 *                                     input, and its peak memory in KiB
 *   measure waiting INPUT PROGRAM     the memory of a conversation that waits
 *                                     for its next line, once every line of
 *                                     INPUT has been answered: its
 *                                     Private_Dirty and its Pss, in kB
 *
 * The program's environment is this one's. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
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

/* PROGRAM started with `input` (a file's name, or NULL for the pipe `in`)
 * as its standard input and the pipe `out` as its standard output; the
 * pipes' other ends stay here. */
static pid_t start(const char* program, const char* input, int in[2], int out[2])
{
    pid_t child = fork();
    if (child == 0) {
        dup2(input ? open(input, O_RDONLY) : in[0], 0);
        dup2(out[1], 1);
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        execl(program, program, (char*)NULL);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    return child;
}

/* Whether the process is asleep, as one waiting for input is. */
static int asleep(pid_t pid)
{
    char path[64], stat[512];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return 0;
    size_t n = fread(stat, 1, sizeof stat - 1, f);
    fclose(f);
    stat[n] = '\0';
    const char* state = strrchr(stat, ')');
    return state && state[1] == ' ' && state[2] == 'S';
}

/* A field of /proc/PID/smaps_rollup, in kB, or -1. */
static long rollup_field(pid_t pid, const char* field)
{
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/smaps_rollup", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    long value = -1;
    size_t length = strlen(field);
    while (fgets(line, sizeof line, f))
        if (strncmp(line, field, length) == 0 && line[length] == ':') value = strtol(line + length + 1, NULL, 10);
    fclose(f);
    return value;
}

/* Every line of INPUT given and read: the pipe is empty and the program
 * asleep, waiting for the next; then its memory is read.  (The baseline
 * holds its replies in its buffer: what arrives is not waited for.) */
static int measure_waiting(const char* input_path, const char* program)
{
    static char input[1 << 16], output[1 << 16];
    FILE* f = fopen(input_path, "rb");
    if (!f) return 1;
    size_t input_size = fread(input, 1, sizeof input, f);
    fclose(f);
    int in[2], out[2];
    if (pipe(in) || pipe(out)) return 1;
    pid_t child = start(program, NULL, in, out);
    if (write(in[1], input, input_size) != (ssize_t)input_size) return 1;
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    for (int tries = 0; tries < 5000; ++tries) {
        while (read(out[0], output, sizeof output) > 0) {}
        int unread = 1;
        if (ioctl(in[1], FIONREAD, &unread) == 0 && unread == 0 && asleep(child)) break;
        usleep(1000);
    }
    printf("%ld %ld\n", rollup_field(child, "Private_Dirty"), rollup_field(child, "Pss"));
    close(in[1]);
    kill(child, SIGKILL);
    waitpid(child, NULL, 0);
    return 0;
}

int main(int argc, char** argv)
{
    int first_prompt = argc == 3 && strcmp(argv[1], "first-prompt") == 0;
    int converse = argc == 4 && strcmp(argv[1], "converse") == 0;
    int waiting = argc == 4 && strcmp(argv[1], "waiting") == 0;
    if (!first_prompt && !converse && !waiting) {
        fprintf(stderr, "usage: measure first-prompt PROGRAM | measure converse|waiting INPUT PROGRAM\n");
        return 2;
    }
    if (waiting) return measure_waiting(argv[2], argv[3]);
    const char* program = argv[argc - 1];
    int in[2], out[2];
    if (pipe(in) || pipe(out)) return 1;
    double started = now_us();
    pid_t child = start(program, converse ? argv[2] : NULL, in, out);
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
        printf("%.0f\n", end - started);
    else
        printf("%.0f %ld\n", end - started, usage.ru_maxrss);
    return 0;
}
