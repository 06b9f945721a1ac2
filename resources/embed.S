// SPDX-License-Identifier: MIT
// The compiled resources (pendrall.res), linked into the program as read-only data.
// PENDRALL_RES_FILE is the path of the .res file, as a quoted string, given by the build.

// With -fcf-protection the linker marks the program as protected only when every object says it is; data needs
// no branch markers, so the compiler's note is all this file adds.
#ifdef __CET__
#include <cet.h>
#endif

    .section .rodata.pendrall_res, "a"
    .balign 16
    .globl pendrall_res_data
    .type pendrall_res_data, @object
pendrall_res_data:
    .incbin PENDRALL_RES_FILE
pendrall_res_end:
    .size pendrall_res_data, pendrall_res_end - pendrall_res_data

    .balign 4
    .globl pendrall_res_size
    .type pendrall_res_size, @object
pendrall_res_size:
    .long pendrall_res_end - pendrall_res_data
    .size pendrall_res_size, 4

    .section .note.GNU-stack, "", @progbits
