# Every core source must compile with the DOS build's freestanding flags, so a
# construct that needs a hosted library fails the normal build at once.
set(SLINGER_DOS_CHECK_FLAGS -std=c++17 -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti
    -fno-pic -fno-threadsafe-statics -nostdlib -Os -Wall -Wextra -Werror)
set(_dos_check_outputs)
foreach(src ${SLINGER_CORE_SOURCES})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
  string(REPLACE "/" "_" obj ${rel})
  set(out ${CMAKE_BINARY_DIR}/dos-check/${obj}.o)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dos-check
    COMMAND ${CMAKE_CXX_COMPILER} ${SLINGER_DOS_CHECK_FLAGS} -I${CMAKE_SOURCE_DIR}/src -c ${src} -o ${out}
    DEPENDS ${src}
    IMPLICIT_DEPENDS CXX ${src}
    COMMENT "Freestanding check ${rel}")
  list(APPEND _dos_check_outputs ${out})
endforeach()
add_custom_target(dos_check ALL DEPENDS ${_dos_check_outputs})
