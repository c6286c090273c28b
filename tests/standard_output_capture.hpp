// Runs an operation with standard output on a scratch file and gives the
// bytes it wrote, for tests of what the console layer writes.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "dos/standard_streams.hpp"

namespace tests {

// What `operation` writes to standard output.
inline std::string written_by(const std::function<void()>& operation)
{
    std::fflush(stdout);
    char path[] = "/tmp/console-test-XXXXXX";
    int file = mkstemp(path);
    int saved = dup(STDOUT_FILENO);
    dup2(file, STDOUT_FILENO);
    operation();
    dos::flush_output();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string bytes;
    char buffer[4096];
    lseek(file, 0, SEEK_SET);
    for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    close(file);
    unlink(path);
    return bytes;
}

}  // namespace tests
