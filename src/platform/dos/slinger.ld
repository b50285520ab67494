/* SLINGER.COM: tiny model, everything in one segment loaded at offset 100h. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* 296 bytes measured in use at the deepest under DOSBox (bench/dos_stack_depth.py: help
   over a detail screen of bell bytes, tones sounding), 340 when DOS has no memory to lend
   help and Esc draws the detail screen again from inside it (--hog 16); the rest for a
   real BIOS and for resident handlers that run on the interrupted stack. */
STACK_BYTES = 576;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.entry))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : {
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
        *(.data .data.*)
    }
    __file_end = .;
    .bss (NOLOAD) : {
        . = ALIGN(2);
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(2);
        __stack_bottom = .;
        . += STACK_BYTES;
        __stack_top = .;
        /* The stack is cleared with .bss: a dump taken after a run shows its depth. */
        __bss_end = .;
    }
    __bss_words = (__bss_end - __bss_start) / 2;
    /* Paragraphs the program keeps, PSP included (the block starts at offset 0). */
    __program_paragraphs = (__stack_top + 15) / 16;

    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*) }
}
ASSERT(__stack_top <= 0xFFF0, "SLINGER.COM does not fit in one segment")
