#include "console/keys.h"

#include "console/text.h"

// Only a..z are raised; the scan-code byte of an extended key stays as it is.
KeyText upperCase(KeyText key) {
    if (key.length == 1) key.bytes[0] = upperCaseByte(key.bytes[0]);
    return key;
}
