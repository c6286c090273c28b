/* The load client of bench/serve: many users of a conversation server on
 * loopback, each from a loopback address of its own (127.1.x.y stands in
 * for a user elsewhere), bounded in count and in time.
 *
 *   serve_load PORT USERS ARRIVAL_MS LINES GAP_MS [SAMPLE]
 *
 * User k connects at k * ARRIVAL_MS / USERS ms, waits for the greeting's
 * prompt, types a name, then LINES lines, each GAP_MS after the prompt
 * before it, then "q" and "y", and reads until the server closes.  A user
 * has completed when every prompt came and the farewell ended what it got.
 * When every user's last line is still to come (all are connected and
 * greeted), SAMPLE, if given, is run once by the shell: the moment to look
 * at the server's processes.  At the end one line of figures: users,
 * completed, the time from connect to greeting (median, 99th percentile,
 * the most, in ms), the seconds the whole took.  Nothing runs longer than
 * ARRIVAL_MS + LINES * GAP_MS + 120 s. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { waiting_to_connect, connecting, talking, done };

struct User {
    int state;
    int fd;
    int prompts;      /* prompts seen so far */
    int sent;         /* lines sent: the name, LINES lines, "q", "y" */
    double at;        /* when to connect (ms) */
    double next;      /* when to send the next line; -1 while its prompt is awaited */
    double connected; /* when connect was called */
    double greeted;   /* ms from connect to the first prompt; -1 before */
    char tail[64];    /* the last bytes received */
    size_t tail_size;
    int completed;
};

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int compare(const void* a, const void* b)
{
    double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

/* Counts the prompts in what arrived, across reads: "]]" is the prompt
 * after the quit question, "]] " every other. */
static void received(struct User* u, const char* bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (u->tail_size == sizeof u->tail) {
            memmove(u->tail, u->tail + 1, sizeof u->tail - 1);
            --u->tail_size;
        }
        u->tail[u->tail_size++] = bytes[i];
        if (u->tail_size >= 2 && u->tail[u->tail_size - 2] == ']' && u->tail[u->tail_size - 1] == ']') ++u->prompts;
    }
}

int main(int argc, char** argv)
{
    if (argc < 6) {
        fprintf(stderr, "usage: serve_load PORT USERS ARRIVAL_MS LINES GAP_MS [SAMPLE]\n");
        return 2;
    }
    const int port = atoi(argv[1]), users = atoi(argv[2]), lines = atoi(argv[4]);
    const double arrival = atof(argv[3]), gap = atof(argv[5]);
    const char* sample = argc > 6 ? argv[6] : NULL;
    const char* said[] = {"そうかな", "すきだよ", "つまんないよ", "何で？", "私は学生です"};
    struct User* u = calloc((size_t)users, sizeof *u);
    struct pollfd* p = calloc((size_t)users, sizeof *p);
    const double began = now_ms(), deadline = began + arrival + lines * gap + 120e3;
    for (int k = 0; k < users; ++k) {
        u[k].at = began + arrival * k / users;
        u[k].greeted = -1;
        u[k].next = -1;
        u[k].fd = -1;
    }
    int finished = 0, sampled = 0;
    while (finished < users && now_ms() < deadline) {
        double t = now_ms();
        int all_greeted = 1;
        for (int k = 0; k < users; ++k) {
            struct User* v = &u[k];
            if (v->state == waiting_to_connect && t >= v->at) {
                v->fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                struct sockaddr_in a = {.sin_family = AF_INET};
                a.sin_addr.s_addr = htonl(0x7F010000u + (uint32_t)(k / 250) * 256u + (uint32_t)(k % 250 + 1));
                bind(v->fd, (struct sockaddr*)&a, sizeof a);
                a.sin_port = htons((uint16_t)port);
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                v->connected = t;
                if (connect(v->fd, (struct sockaddr*)&a, sizeof a) != 0 && errno != EINPROGRESS) {
                    close(v->fd);
                    v->state = done;
                    ++finished;
                    continue;
                }
                v->state = talking;
            }
            /* The next line, once its prompt has come and its gap passed. */
            if (v->state == talking && v->prompts > v->sent && v->sent < lines + 3) {
                if (v->next < 0) v->next = t + (v->sent == 0 ? 0 : gap);
                if (t >= v->next) {
                    char line[64];
                    int n = v->sent == 0       ? snprintf(line, sizeof line, "user%d\n", k)
                            : v->sent <= lines ? snprintf(line, sizeof line, "%s\n", said[(v->sent - 1) % 5])
                                               : snprintf(line, sizeof line, "%s\n", v->sent == lines + 1 ? "q" : "y");
                    if (write(v->fd, line, (size_t)n) == n) {
                        ++v->sent;
                        v->next = -1;
                    }
                }
            }
            if (v->state != done && v->greeted < 0) all_greeted = 0;
            p[k].fd = v->state == talking ? v->fd : -1;
            p[k].events = POLLIN;
        }
        if (sample && !sampled && all_greeted && finished == 0) {
            sampled = 1;
            if (system(sample) != 0) fprintf(stderr, "serve_load: the sample failed\n");
        }
        if (poll(p, (nfds_t)users, 5) <= 0) continue;
        t = now_ms();
        for (int k = 0; k < users; ++k) {
            if (p[k].fd < 0 || !p[k].revents) continue;
            struct User* v = &u[k];
            char buffer[16384];
            ssize_t n = read(v->fd, buffer, sizeof buffer);
            if (n > 0) {
                received(v, buffer, (size_t)n);
                if (v->greeted < 0 && v->prompts > 0) v->greeted = t - v->connected;
                continue;
            }
            if (n < 0 && errno == EAGAIN) continue;
            static const char farewell[] = "(^^)/";
            v->completed = v->sent == lines + 3 && v->prompts == lines + 3 && v->tail_size >= sizeof farewell - 1 &&
                           memcmp(v->tail + v->tail_size - (sizeof farewell - 1), farewell, sizeof farewell - 1) == 0;
            close(v->fd);
            v->state = done;
            ++finished;
        }
    }
    int completed = 0, greeted = 0;
    double* g = calloc((size_t)users, sizeof *g);
    for (int k = 0; k < users; ++k) {
        completed += u[k].completed;
        if (u[k].greeted >= 0) g[greeted++] = u[k].greeted;
    }
    qsort(g, (size_t)greeted, sizeof *g, compare);
    printf("users %d completed %d greeted %d greeting_ms_median %.1f greeting_ms_p99 %.1f greeting_ms_max %.1f seconds %.1f\n",
           users, completed, greeted, greeted ? g[greeted / 2] : -1.0, greeted ? g[(greeted * 99 + 99) / 100 - 1] : -1.0,
           greeted ? g[greeted - 1] : -1.0, (now_ms() - began) / 1e3);
    return completed == users ? 0 : 1;
}
