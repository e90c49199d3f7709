// browserhost.exe: a stand-in web browser that loads the registered browser helper objects
// and runs a scenario file against them, printing a transcript.
// Usage: browserhost [--only CLSID]... SCENARIO-FILE
//        browserhost --commands (every command of the scenario language, one a line)
// Exit code 0 when every expectation held. --only limits the add-ons loaded from the
// Browser Helper Objects key to the given classes.
#include "host.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && wcscmp(argv[1], L"--commands") == 0) {
        for (const qvhost::CommandTable& table : qvhost::AllCommands())
            for (std::size_t i = 0; i < table.count; ++i)
                std::printf("%s\n", qvhost::UsageOf(table.rows[i]).c_str());
        return 0;
    }
    int arg = 1;
    while (arg + 1 < argc && wcscmp(argv[arg], L"--only") == 0) {
        CLSID clsid;
        if (FAILED(CLSIDFromString(argv[arg + 1], &clsid))) {
            std::fprintf(stderr, "browserhost: not a class id: %ls\n", argv[arg + 1]);
            return 2;
        }
        qvhost::Host::Get().onlyAddOns.push_back(clsid);
        arg += 2;
    }
    if (arg + 1 != argc) {
        std::fprintf(stderr, "usage: browserhost [--only CLSID]... SCENARIO-FILE\n"
                             "       browserhost --commands\n");
        return 2;
    }
    std::string path = qvhost::Narrow(argv[arg]);
    std::ifstream in(argv[arg], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "browserhost: cannot read %s\n", path.c_str());
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    qvhost::Scenario scenario;
    std::string error;
    if (!qvhost::ParseScenario(text.str(), scenario, error)) {
        std::fprintf(stderr, "browserhost: %s: %s\n", path.c_str(), error.c_str());
        return 2;
    }
    std::size_t slash = path.find_last_of("\\/");
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);

    if (FAILED(OleInitialize(nullptr))) {
        std::fprintf(stderr, "browserhost: OLE cannot start\n");
        return 2;
    }
    std::printf("scenario %s\n", path.c_str());
    int result = qvhost::Host::Get().Run(scenario, qvhost::Narrow(self), dir);
    OleUninitialize();
    return result;
}
