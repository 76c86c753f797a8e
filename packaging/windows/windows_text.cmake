# Writes a text file as Windows editors read it best: UTF-8 with a byte
# order mark and CRLF line ends. Notepad and older editors that assume the
# ANSI code page would otherwise show the accented letters wrongly.
#   cmake -DIN=docs/LEGGIMI.txt -DOUT=LEGGIMI.txt -P windows_text.cmake
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE "${OUT}" "${bom}${text}")
