// qvpass: prints the site password of a site, so a user can regenerate a password on any
// machine that holds the same character table. The personal password is read from
// standard input, never from the command line.
#include "sharedsitename.h"
#include "sitenames.h"
#include "sitepassword.h"
#include "textbuf.h"
#include "url.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

constexpr int kUsageError = 2;

int Usage(const char* problem) {
    std::fprintf(stderr, "qvpass: %s (usage: qvpass [--type 0-4] [--name base|full|any] SITE)\n",
                 problem);
    return kUsageError;
}

// Turns terminal echo off for the life of the object when standard input is a terminal.
class NoEcho {
public:
    NoEcho() {
#ifdef _WIN32
        input_ = GetStdHandle(STD_INPUT_HANDLE);
        if (GetConsoleMode(input_, &mode_)) {
            active_ = SetConsoleMode(input_, mode_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
        }
#else
        if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &mode_) == 0) {
            termios quiet = mode_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
#endif
    }
    ~NoEcho() {
        if (!active_)
            return;
#ifdef _WIN32
        SetConsoleMode(input_, mode_);
#else
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode_);
#endif
        std::fputc('\n', stderr);
    }
    bool active() const {
        return active_;
    }

private:
    bool active_ = false;
#ifdef _WIN32
    HANDLE input_ = nullptr;
    DWORD mode_ = 0;
#else
    termios mode_{};
#endif
};

// Reads one line of at most 1023 bytes without its line end; false when it is longer.
bool ReadPersonalPassword(char (&out)[qv::kTextBufferSize]) {
    std::size_t n = 0;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
        if (n == sizeof out - 1)
            return false;
        out[n++] = static_cast<char>(c);
    }
    if (n > 0 && out[n - 1] == '\r')
        --n;
    out[n] = '\0';
    return true;
}

} // namespace

int main(int argc, char** argv) {
    long type = qv::Max;
    const char* nameKind = "base";
    const char* site = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--type") == 0 && i + 1 < argc) {
            char* end = nullptr;
            type = std::strtol(argv[++i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || type < qv::None || type > qv::NumericOnly)
                return Usage("the type must be 0 to 4");
        } else if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc) {
            nameKind = argv[++i];
            if (std::strcmp(nameKind, "base") != 0 && std::strcmp(nameKind, "full") != 0 &&
                std::strcmp(nameKind, "any") != 0)
                return Usage("the name must be base, full or any");
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return Usage("unknown option");
        } else if (!site) {
            site = argv[i];
        } else {
            return Usage("only one site");
        }
    }
    if (!site || !*site)
        return Usage("no site given");
    if (qv::BoundedLength(site, qv::kTextBufferSize) == qv::kTextBufferSize)
        return Usage("the site is longer than 1023 bytes");

    // A site given as an address is keyed by its host, as the browser keys a page.
    char host[qv::kTextBufferSize];
    if (std::strcmp(nameKind, "any") == 0 || !std::strstr(site, "://"))
        qv::CopyText(host, sizeof host, site);
    else
        qv::SiteHostOfUrl(site, host, sizeof host);
    if (!*host)
        return Usage("the address has no host name");

    char siteName[qv::kTextBufferSize];
    if (std::strcmp(nameKind, "base") == 0)
        qv::FormBaseSiteName(host, siteName, sizeof siteName);
    else if (std::strcmp(nameKind, "full") == 0)
        qv::FormFullSiteName(host, siteName, sizeof siteName);
    else
        qv::CopyText(siteName, sizeof siteName, host);
    // The password printed stays the one the add-on derives; the user is only told that
    // every site under this name gets the same one.
    if (std::strcmp(nameKind, "base") == 0 && qv::IsBaseSiteNameShared(host))
        std::fprintf(stderr,
                     "qvpass: warning: the base site name '%s' is shared by unrelated sites; "
                     "use --name full to give this site a password of its own\n",
                     siteName);

#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    char personal[qv::kTextBufferSize] = {};
    bool read;
    {
        NoEcho quiet;
        if (quiet.active())
            std::fputs("Personal password: ", stderr);
        read = ReadPersonalPassword(personal);
    }
    if (!read)
        return Usage("the personal password is longer than 1023 bytes");

    char output[qv::kTextBufferSize];
    bool ok = qv::DeriveSitePassword(static_cast<std::int32_t>(type), personal, siteName, output,
                                     sizeof output);
    // Wipe the personal password as soon as it has been used.
    volatile char* wipe = personal;
    for (std::size_t i = 0; i < sizeof personal; ++i)
        wipe[i] = 0;
    if (!ok) {
        std::fprintf(stderr, "qvpass: the site password could not be computed\n");
        return 1;
    }
    std::printf("%s\n", output);
    return 0;
}
