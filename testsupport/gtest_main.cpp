#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
#ifdef _WIN32
    // Every test thread is a single-threaded apartment, as a browser window's thread is.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 2;
    int rc = RUN_ALL_TESTS();
    CoUninitialize();
    return rc;
#else
    return RUN_ALL_TESTS();
#endif
}
