# Tolbrane.dll: the white list server, its type library and its tables over the COM layer.
set(QV_WINE_IDL_DIR /usr/include/wine/wine/windows CACHE PATH
    "oaidl.idl and the other IDL files widl imports (libwine-dev)")
set(QV_WINE_TLB_DIR /usr/lib/i386-linux-gnu/wine/i386-windows CACHE PATH
    "Where widl finds stdole2.tlb")
find_program(QV_WIDL NAMES i686-w64-mingw32-widl widl REQUIRED)

set(_gen ${CMAKE_CURRENT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${_gen})
add_custom_command(
    OUTPUT ${_gen}/Tolbrane_h.h ${_gen}/Tolbrane_i.c ${_gen}/Tolbrane.tlb
    COMMAND ${QV_WIDL} -I${QV_WINE_IDL_DIR} -L${QV_WINE_TLB_DIR}
            -h -H ${_gen}/Tolbrane_h.h -u -U ${_gen}/Tolbrane_i.c -t -T ${_gen}/Tolbrane.tlb
            ${CMAKE_CURRENT_SOURCE_DIR}/Tolbrane.idl
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Tolbrane.idl
    COMMENT "Compiling the Tolbrane type library")
add_custom_target(tolbrane_idl DEPENDS ${_gen}/Tolbrane_h.h ${_gen}/Tolbrane_i.c
                                       ${_gen}/Tolbrane.tlb)

# The Windows adapters of the portable code: file I/O and text conversions.
target_sources(qv_whitelist PRIVATE listfile_win.cpp textconv_win.cpp)
target_link_libraries(qv_whitelist PUBLIC oleaut32)

# Interface identifiers for the library and for clients such as the tests.
add_library(qv_tolbrane_uuid STATIC ${_gen}/Tolbrane_i.c)
target_include_directories(qv_tolbrane_uuid PUBLIC ${_gen})
add_dependencies(qv_tolbrane_uuid tolbrane_idl)

add_library(tolbrane SHARED dllmain.cpp whitelistobject.cpp Tolbrane.rc Tolbrane.def)
set_target_properties(tolbrane PROPERTIES OUTPUT_NAME Tolbrane PREFIX "")
target_include_directories(tolbrane PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${_gen}
                                            ${QV_RC_INCLUDES})
target_link_libraries(tolbrane PRIVATE qv_whitelist qv_tolbrane_uuid qv_comserver qv_common ole32 oleaut32
                                       uuid advapi32)
target_link_options(tolbrane PRIVATE -Wl,--enable-stdcall-fixup)
add_dependencies(tolbrane tolbrane_idl)
set_source_files_properties(Tolbrane.rc PROPERTIES OBJECT_DEPENDS ${_gen}/Tolbrane.tlb)
