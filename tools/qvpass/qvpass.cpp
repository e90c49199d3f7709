// qvpass: prints the site password of a site, so a user can regenerate a password on any
// machine that holds the same character table. The personal password is read from
// standard input, never from the command line.
#include "qvversion.h"
#include "sharedsitename.h"
#include "sitenames.h"
#include "sitepassword.h"
#include "textbuf.h"
#include "url.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <strings.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Exit status 1 is for a missing or unreadable personal password and for a failed derivation.
// Status 2 is for a bad command line and for oversized or NUL-holding input.
constexpr int kInputError = 1;
constexpr int kUsageError = 2;
// One less than the buffer size, leaving room for the terminator.
constexpr std::size_t kMaxInputBytes = qv::kTextBufferSize - 1;

const char kUsage[] = "usage: qvpass [--type TYPE] [--name base|full|any] [--] SITE\n"
                      "       qvpass --help | --version\n";

const char kHelp[] =
    "Prints the site password of SITE, derived from the personal password read from\n"
    "standard input (without echo on a terminal).\n"
    "\n"
    "  -h, --help        print this help and exit\n"
    "      --version     print the version and exit\n"
    "      --type TYPE   the encryption type (default: 3, max):\n"
    "                      0  none      the personal password itself\n"
    "                      1  standard  8 letters and digits\n"
    "                      2  super     12 letters and digits\n"
    "                      3  max       16 letters and digits\n"
    "                      4  numeric   8 digits\n"
    "                    The texts of the site password dialog's list are accepted too.\n"
    "      --name NAME   the site name the password is for (default: base):\n"
    "                      base  the host after its second-to-last dot, lower-cased\n"
    "                            (shop.example.com gives example.com)\n"
    "                      full  the whole host, lower-cased\n"
    "                      any   SITE exactly as given\n"
    "      --            ends the options (for a SITE that starts with '-')\n"
    "\n"
    "SITE is a host name or an address; an address is keyed by its host. The personal\n"
    "password and SITE are at most 1023 bytes each.\n";

// The encryption types by the names a person knows them by: a short word, and the text
// of the site password dialog's list.
struct TypeName {
    qv::EncryptionType type;
    const char* word;
    const char* listText;
};
constexpr TypeName kTypeNames[] = {
    {qv::None, "none", "No Encryption (Quorvane Disabled)"},
    {qv::Standard, "standard", "Quorvane Standard Encryption (Default)"},
    {qv::Super, "super", "Quorvane Super Encryption"},
    {qv::Max, "max", "Quorvane Max Encryption"},
    {qv::NumericOnly, "numeric", "Quorvane Numeric Only Encryption"},
};

bool SameTextIgnoringCase(const char* a, const char* b) {
#ifdef _WIN32
    return _stricmp(a, b) == 0;
#else
    return strcasecmp(a, b) == 0;
#endif
}

// A single digit 0 to 4 is taken as the type itself ("3" gives 3). Anything else, including "03"
// or "5", must match a word or a list text, with letter case ignored ("MAX" gives Max).
bool ParseType(const char* text, std::int32_t* type) {
    if (text[0] >= '0' && text[0] <= '4' && text[1] == '\0') {
        *type = text[0] - '0';
        return true;
    }
    for (const TypeName& name : kTypeNames) {
        if (SameTextIgnoringCase(text, name.word) || SameTextIgnoringCase(text, name.listText)) {
            *type = name.type;
            return true;
        }
    }
    return false;
}

// A one-line message naming what was wrong, for a bad command line (with a pointer to the
// help) or for input that cannot be used.
__attribute__((format(printf, 1, 2))) int UsageError(const char* format, ...) {
    // Returns kUsageError, so a caller can print and set its status in one assignment.
    std::fputs("qvpass: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputs("; try 'qvpass --help'\n", stderr);
    return kUsageError;
}

// Unlike UsageError, it does not point to the help, and the caller chooses the status.
int InputError(int status, const char* message) {
    std::fprintf(stderr, "qvpass: %s\n", message);
    return status;
}

// Starts out as type Max and name kind "base". site stays null until the first argument that is
// not an option.
struct Options {
    std::int32_t type = qv::Max;
    const char* nameKind = "base";
    const char* site = nullptr;
};

// Stop means *status already holds the exit code and the message has been printed.
enum class Action { Derive, Help, Version, Stop };

// Reads the command line into `options`. On a usage error prints it and sets `*status`.
Action ParseArguments(int argc, char** argv, Options* options, int* status) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone "-" counts as a site, and after "--" every argument does.
        if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
            if (std::strcmp(arg, "--") == 0) {
                optionsEnded = true;
                continue;
            }
            if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)
                return Action::Help;
            if (std::strcmp(arg, "--version") == 0)
                return Action::Version;
            // "--type X" and "--type=X", likewise for --name.
            const char* value = nullptr;
            const char* option = nullptr;
            // A match needs a NUL or '=' right after the name, so "--typex" is unknown. The
            // separate form takes the next argument whatever it is: "--type --name" makes "--name"
            // the type. A trailing "--type" leaves value null.
            for (const char* known : {"--type", "--name"}) {
                std::size_t n = std::strlen(known);
                if (std::strncmp(arg, known, n) == 0 && (arg[n] == '\0' || arg[n] == '=')) {
                    option = known;
                    if (arg[n] == '=')
                        value = arg + n + 1;
                    else if (i + 1 < argc)
                        value = argv[++i];
                }
            }
            if (!option) {
                *status = UsageError("unknown option '%s'", arg);
                return Action::Stop;
            }
            if (!value) {
                *status = UsageError("option '%s' needs a value", option);
                return Action::Stop;
            }
            // Type names ignore letter case, but name kinds are compared exactly.
            if (std::strcmp(option, "--type") == 0) {
                if (!ParseType(value, &options->type)) {
                    *status = UsageError("unknown type '%s'", value);
                    return Action::Stop;
                }
            } else if (std::strcmp(value, "base") == 0 || std::strcmp(value, "full") == 0 ||
                       std::strcmp(value, "any") == 0) {
                options->nameKind = value;
            } else {
                *status = UsageError("unknown name '%s' (base, full or any)", value);
                return Action::Stop;
            }
        } else if (!options->site) {
            options->site = arg;
        } else {
            *status = UsageError("more than one site given ('%s')", arg);
            return Action::Stop;
        }
    }
    // An empty site argument is rejected like a missing one.
    if (!options->site || !*options->site) {
        *status = UsageError("no site given");
        return Action::Stop;
    }
    return Action::Derive;
}

// Turns terminal echo off for the life of the object when standard input is a terminal.
class NoEcho {
public:
    NoEcho() {
#ifdef _WIN32
        input_ = GetStdHandle(STD_INPUT_HANDLE);
        // GetConsoleMode fails when standard input is not a console, so piped input leaves echo
        // alone and active_ false.
        if (GetConsoleMode(input_, &mode_)) {
            active_ = SetConsoleMode(input_, mode_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
        }
#else
        if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &mode_) == 0) {
            termios quiet = mode_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // TCSAFLUSH applies the change after pending output is written and drops input not yet
            // read.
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
        // The Enter key was not echoed, so this newline makes later output start on its own line.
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

enum class ReadResult { Ok, Nothing, Failed, TooLong, HoldsNul };

// Reads up to '\n' or EOF and stores at most sizeof line bytes; the rest of the line is still
// consumed and marks it too long. With buffer size B, B−1 bytes plus "\r" store B bytes, the '\r'
// is stripped and the line is accepted. B bytes without '\r' give n = B > B−1 and TooLong.
ReadResult ReadLine(char (&line)[qv::kTextBufferSize + 1], std::size_t* length) {
    std::size_t n = 0;
    bool nul = false;
    bool tooLong = false;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
        nul = nul || c == '\0';
        if (n < sizeof line)
            line[n++] = static_cast<char>(c);
        else
            tooLong = true;
    }
    // A last line without '\n' is still accepted; only a stream error fails.
    if (c == EOF && std::ferror(stdin))
        return ReadResult::Failed;
    // One '\r' is stripped, but not from a truncated line, whose last stored byte is not its end.
    if (n > 0 && line[n - 1] == '\r' && !tooLong)
        --n;
    *length = n;
    if (tooLong || n > kMaxInputBytes)
        return ReadResult::TooLong;
    // A line that is both too long and holds a NUL reports TooLong.
    if (nul)
        return ReadResult::HoldsNul;
    return n == 0 ? ReadResult::Nothing : ReadResult::Ok;
}

// Reads the first line of standard input, without its line end ("\n" or "\r\n"), into `out`.
ReadResult ReadPersonalPassword(char (&out)[qv::kTextBufferSize]) {
    // One byte more than the limit, so a password of exactly the limit may end in "\r\n".
    char line[qv::kTextBufferSize + 1];
    std::size_t n = 0;
    ReadResult result = ReadLine(line, &n);
    if (result == ReadResult::Ok) {
        // n is at most kMaxInputBytes here, so out[n] is inside the buffer.
        std::memcpy(out, line, n);
        out[n] = '\0';
    }
    // Volatile writes keep the wipe from being optimised away. It runs for every result, failures
    // included.
    volatile char* wipe = line;
    for (std::size_t i = 0; i < sizeof line; ++i)
        wipe[i] = 0;
    return result;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    int status = 0;
    switch (ParseArguments(argc, argv, &options, &status)) {
    case Action::Help:
        std::fputs(kUsage, stdout);
        std::fputs("\n", stdout);
        std::fputs(kHelp, stdout);
        return 0;
    case Action::Version:
        std::printf("qvpass (Quorvane Pro) %s\n", QV_VERSION_STRING);
        return 0;
    case Action::Stop:
        return status;
    case Action::Derive:
        break;
    }
    const char* site = options.site;
    const char* nameKind = options.nameKind;
    // BoundedLength reaching the limit means no terminator within it, so the site is rejected
    // rather than cut.
    if (qv::BoundedLength(site, qv::kTextBufferSize) == qv::kTextBufferSize)
        return InputError(kUsageError, "the site is longer than 1023 bytes");

    // A site given as an address is keyed by its host, as the browser keys a page.
    char host[qv::kTextBufferSize];
    // With "any", or without "://", SITE is used as the host unchanged.
    if (std::strcmp(nameKind, "any") == 0 || !std::strstr(site, "://"))
        qv::CopyText(host, sizeof host, site);
    else
        qv::SiteHostOfUrl(site, host, sizeof host);
    if (!*host)
        return InputError(kUsageError, "the address has no host name");

    char siteName[qv::kTextBufferSize];
    // nameKind can only be "base", "full" or "any" after parsing, so the last branch is "any".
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
    // Binary mode stops the runtime translating "\r\n"; ReadLine strips the '\r' itself.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    char personal[qv::kTextBufferSize] = {};
    ReadResult read;
    {
        // Scoped so echo is restored, and the newline written, before any error message.
        NoEcho quiet;
        // The prompt goes to stderr and only on a terminal, so stdout carries nothing but the
        // password.
        if (quiet.active())
            std::fputs("Personal password: ", stderr);
        read = ReadPersonalPassword(personal);
    }
    switch (read) {
    case ReadResult::Ok:
        break;
    case ReadResult::Nothing:
        return InputError(kInputError, "no personal password on standard input");
    case ReadResult::Failed:
        return InputError(kInputError, "cannot read the personal password from standard input");
    case ReadResult::TooLong:
        return InputError(kUsageError, "the personal password is longer than 1023 bytes");
    case ReadResult::HoldsNul:
        return InputError(kUsageError, "the personal password holds a NUL byte");
    }

    char output[qv::kTextBufferSize];
    bool ok = qv::DeriveSitePassword(options.type, personal, siteName, output, sizeof output);
    // Wipe the personal password as soon as it has been used.
    volatile char* wipe = personal;
    // The wipe runs before the result is checked, so the password is cleared on failure too.
    for (std::size_t i = 0; i < sizeof personal; ++i)
        wipe[i] = 0;
    if (!ok) {
        std::fprintf(stderr, "qvpass: the site password could not be computed\n");
        return 1;
    }
    std::printf("%s\n", output);
    return 0;
}
