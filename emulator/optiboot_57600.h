/* Optiboot at 57600 baud, as the old bootloader of the Nano and the
   Duemilanove talks: included ahead of optiboot.c, after the command line's
   -DBAUD_RATE=115200 of its atmega328 target, which it takes back. */
#undef BAUD_RATE
#define BAUD_RATE 57600L
