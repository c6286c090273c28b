// A C library whose converter knows fewer codesets: preloaded, iconv_open
// refuses every codeset named in ICONV_REFUSE (a comma-separated list, in
// any case; "*" refuses them all) and opens the others as it would.
#include <dlfcn.h>
#include <iconv.h>
#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool refused(const char* codeset)
{
    const char* list = std::getenv("ICONV_REFUSE");
    if (!list) return false;
    std::string_view names = list;
    if (names == "*") return true;
    while (!names.empty()) {
        std::string_view name = names.substr(0, names.find(','));
        if (name.size() == std::strlen(codeset) && strncasecmp(name.data(), codeset, name.size()) == 0) return true;
        names.remove_prefix(name.size() < names.size() ? name.size() + 1 : name.size());
    }
    return false;
}

}  // namespace

extern "C" iconv_t iconv_open(const char* to, const char* from)
{
    if (refused(to) || refused(from)) {
        errno = EINVAL;
        return reinterpret_cast<iconv_t>(-1);
    }
    using Open = iconv_t (*)(const char*, const char*);
    auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "iconv_open"));
    return real(to, from);
}
