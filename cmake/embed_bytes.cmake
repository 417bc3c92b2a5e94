# cmake -DINPUT=<file> -DOUTPUT=<file> -P embed_bytes.cmake: writes the input's bytes as a C++
# initializer list ("0x1c,0x1a,...") for an #include inside braces.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "${bytes}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
