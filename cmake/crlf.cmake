# Copies the text file IN to OUT with CR LF line ends (a CR LF already there stays one), for the
# texts that the Windows zip holds. Run as: cmake -DIN=... -DOUT=... -P crlf.cmake
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
