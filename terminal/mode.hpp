// How the PC-9801 byte stream meets the host.  Raw mode passes the CP932
// stream as a PC-9801 would receive it; it is for a locale whose codeset is
// Shift_JIS.  Every other locale gets the converted mode.
//
// The locale is the first non-empty of LC_ALL, LC_CTYPE and LANG, else the
// host's default ("C" on POSIX, so UTF-8; on Windows the console decides);
// its codeset is the part after "." up to "@".  It need not be installed.
#pragma once

#include <string_view>

namespace terminal {

enum class Mode { raw, converted };

// The locale name the environment gives.
std::string_view locale_from_environment();

// "ja_JP.SJIS@euro" gives "SJIS"; a name without "." gives "".
std::string_view codeset_of(std::string_view locale);

// SJIS, Shift_JIS, CP932, Windows-31J, MS_Kanji or PCK, in any case and
// with "-" and "_" ignored.
bool is_shift_jis(std::string_view codeset);

Mode mode_for(std::string_view locale);

}  // namespace terminal
