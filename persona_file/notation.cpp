// The quoting of texts, both ways: as the writer writes them, and as the
// reader of persona files and of transcripts reads them.
#include <cstdio>
#include <string>

#include "cp932/cp932.hpp"
#include "persona_file/messages.hpp"
#include "persona_file/notation.hpp"

namespace persona_file {

// Gives each character the plainest form that unquoted() turns back into the same bytes. A tab is
// written as \x09, though unquoted() takes a raw one too.
std::string quoted(std::string_view cp932)
{
    std::string out = "\"";
    char hex[8];
    auto escape_byte = [&](unsigned char c) {
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
    };
    for (std::size_t i = 0; i < cp932.size();) {
        const auto c = static_cast<unsigned char>(cp932[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c == '\n') {
            out += "\\n", ++i;
        } else if (c == 0x1B) {
            out += "\\e", ++i;
        } else if (c < 0x20 || c == 0x7F) {
            escape_byte(c), ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c), ++i;
        } else {
            const auto [code, size] = cp932::character_at(cp932, i);
            const char32_t cp = cp932::code_point_of(code);
            // CP932 has some characters under two codes, and Unicode leads back to one of them.
            // The other code must go out as \xHH bytes, or reading the file would change the text.
            if (cp932::code_of(cp) == code) {  // not U+FFFD, and the same code back
                char utf8[4];
                out.append(utf8, cp932::put_utf8(cp, utf8));
            } else {
                for (std::size_t k = 0; k < size; ++k) escape_byte(static_cast<unsigned char>(cp932[i + k]));
            }
            i += size;
        }
    }
    out += '"';
    return out;
}

namespace {

// Gives -1 for anything but a hexadecimal digit, so callers test the sign; 'b' gives 98 - 97 + 10
// = 11.
int hex_digit(char h)
{
    return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
}

}  // namespace

std::string byte_named(char byte)
{
    char name[8];
    std::snprintf(name, sizeof name, "0x%02X", static_cast<unsigned char>(byte));
    return name;
}

// Appends as it goes: after a fault the part already read stays in `cp932`, and `length` is still
// 0. What follows the closing quote is not looked at; `length` tells the caller where to go on.
Unquoted unquoted(std::string_view line, std::string& cp932)
{
    Unquoted u;
    auto fault = [&](std::size_t at, const char* problem, std::string argument = {}, std::string second = {}) {
        u.at = at;
        u.problem = problem;
        u.argument = std::move(argument);
        u.second_argument = std::move(second);
        return u;
    };
    if (line.empty() || line[0] != '"') return fault(0, says::expected_text);
    for (std::size_t i = 1;;) {
        // Must come before line[i] is read, since each pass may have moved i to the end.
        if (i == line.size()) return fault(0, says::no_closing_quote);
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '"') {
            u.length = i + 1;
            return u;
        }
        if (c == '\\') {
            // A backslash that ends the line gives '\0', which matches no escape and so falls to
            // unknown_escape.
            const char e = i + 1 < line.size() ? line[i + 1] : '\0';
            if (e == '"' || e == '\\') cp932 += e;
            else if (e == 'n') cp932 += '\n';
            else if (e == 'e') cp932 += '\x1b';
            else if (e == 'x') {
                const int high = i + 2 < line.size() ? hex_digit(line[i + 2]) : -1;
                const int low = i + 3 < line.size() ? hex_digit(line[i + 3]) : -1;
                if (high < 0 || low < 0) return fault(i, says::bad_hex_escape);
                // For \x8A this is 8 << 4 | 10 = 138. The byte goes in as CP932 without a look at
                // its neighbours, which lets quoted() write a two-byte code as two escapes.
                cp932 += static_cast<char>(high << 4 | low);
                // Passes the two digits; the step shared by all escapes then passes the backslash
                // and the x, four bytes in all.
                i += 2;
            } else {
                return fault(i, says::unknown_escape);
            }
            i += 2;
            continue;
        }
        // Escapes were dealt with above, so this meets raw control characters alone.
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return fault(i, says::control_character);
        const cp932::Utf8Sequence s = cp932::decode_utf8(line.substr(i));
        if (s.length == 0) return fault(i, says::not_utf8, byte_named(line[i]));
        if (s.code_point < 0x80) {
            cp932 += static_cast<char>(s.code_point);
        } else {
            const unsigned code = cp932::code_of(s.code_point);
            if (code == cp932::no_code) {
                char number[16];
                std::snprintf(number, sizeof number, "%04X", static_cast<unsigned>(s.code_point));
                std::string character = "'";
                character.append(line.substr(i, s.length)) += '\'';
                return fault(i, says::no_cp932_form, std::move(character), number);
            }
            // A code from 0x100 up is two bytes, lead byte first: 0x82A0 appends 0x82, then 0xA0.
            // A half-width katakana such as 0xB1 is a single byte.
            if (code >= 0x100) cp932 += static_cast<char>(code >> 8);
            cp932 += static_cast<char>(code & 0xFF);
        }
        i += s.length;
    }
}

}  // namespace persona_file
