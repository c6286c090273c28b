// chatterbot --record's host (recording_host.hpp).
#include "programs/recording_host.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dos/standard_streams.hpp"
#include "host/host.hpp"
#include "pc9801/sequences.hpp"
#include "persona_file/transcript.hpp"

namespace programs {

int RecordingHost::finished(int status)
{
    // What was said since the last read is still in said_; it has to go out before the close, as
    // put drops everything once file_ is -1.
    write_said();
    // Closed even after an earlier error, which is the one kept; EIO stands in for an errno of 0,
    // since an error_ of 0 means no failure.
    if (file_ >= 0 && !host::close_file(file_) && !error_) error_ = errno ? errno : EIO;
    file_ = -1;
    if (!error_) return status;
    failed_(error_);
    return dos::stream_failed;
}

std::size_t RecordingHost::read_input(char* into, std::size_t room)
{
    write_said();
    if (next_ == end_) {
        next_ = 0;
        end_ = ConsoleHost::read_input(block_, sizeof block_);
        if (end_ == 0) {
            put(persona_file::transcript_line(true, ""));  // the end of input
            return 0;
        }
    }
    // At most one line a call: with "a", LF, "b", LF in block_ and room enough, this read gives 2
    // bytes and the next the other 2, without asking the console again. A line longer than room is
    // split over several reads.
    const char* lf = static_cast<const char*>(std::memchr(block_ + next_, '\n', end_ - next_));
    const std::size_t n = std::min(room, (lf ? static_cast<std::size_t>(lf - block_) + 1 : end_) - next_);
    std::memcpy(into, block_ + next_, n);
    next_ += n;
    put(persona_file::transcript_line(true, {into, n}));
    return n;
}

void RecordingHost::write_text(std::string_view text)
{
    said_ += text;
    ConsoleHost::write_text(text);
}

void RecordingHost::get_time(int& hour, int& minute, int& second)
{
    ConsoleHost::get_time(hour, minute, second);
    char line[32];
    std::snprintf(line, sizeof line, "start %02d:%02d:%02d\n", hour, minute, second);
    // Goes to the file at once, ahead of anything said_ still holds.
    put(line);
}

void RecordingHost::ring_bell()
{
    said_ += '\x07';
    ConsoleHost::ring_bell();
}

void RecordingHost::clear_screen()
{
    said_ += pc9801::clear_screen;
    ConsoleHost::clear_screen();
}

void RecordingHost::put(const std::string& line)
{
    if (error_ || file_ < 0) return;
    // Cleared so that a stale errno is not taken for this write's.
    errno = 0;
    if (!host::write_file(file_, line)) error_ = errno ? errno : EIO;
}

void RecordingHost::write_said()
{
    if (said_.empty()) return;
    put(persona_file::transcript_line(false, said_));
    said_.clear();
}

}  // namespace programs
