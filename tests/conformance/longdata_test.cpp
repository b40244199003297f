#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

// SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB.
KALVAR_PINNED_VERDICTS(
    LongDataGroup, "longdata",
    {
        // SQLite3: of three SQLPutData pieces only the last is stored ("execution"); SQLPutData
        // appends each piece to the value (SQLPutData)
        {"textAtExecution", fault, pass, pass, pass},
        {"textAndBinaryAtExecution", pass, pass, pass, pass},
        {"nullAtExecution", pass, pass, pass, pass},
        {"sequenceWhileNeedingData", pass, pass, pass, pass},
        // MariaDB: the piece sent before SQLCancel is kept and stored with the next execution's
        // ("staleagain"); SQLCancel ends the data-at-execution sequence (SQLCancel)
        {"cancelWhileNeedingData", pass, pass, pass, fault},
        // psqlODBC: takes StrLen_or_Ind -7 as a length and asks malloc for 2^64 - 6 bytes, which
        // ends the process under AddressSanitizer; HY090 is the answer (SQLPutData)
        {"putDataInvalidLength", pass, fault, fault, pass},
        // every driver: the driver manager answers HY011 itself, as its state table says
        {"nullAfterPieces", pass, pass, pass, pass},
        {"bindInvalidBufferLength", pass, pass, pass, pass},
        {"longTextAsChar", pass, pass, pass, pass},
        // psqlODBC ANSI: SQL_C_WCHAR refused with 07006 by a driver without W entry points,
        // for which the driver manager may convert instead (Unicode data): a decline
        {"longTextAsWchar", pass, unsupported, pass, pass},
        // psqlODBC: a text read as SQL_C_BINARY ends in a 0 byte in place of the value's last
        // byte; binary data is returned as it is, with no terminator (SQLGetData, C data types)
        {"longTextAsBinary", pass, fault, fault, pass},
        {"longBinaryAsBinary", pass, pass, pass, pass},
        // SQLite3: the bytes come as a literal, X'0007…'; MariaDB: as the raw bytes, the first
        // a 0; binary to SQL_C_CHAR is two hexadecimal digits a byte. psqlODBC: 65535 digits in
        // a piece of 65536 bytes, a byte's digits split; whole bytes only, the last byte of an
        // even buffer unused (SQL to C: binary)
        {"longBinaryAsChar", fault, fault, fault, fault},
    });

}  // namespace
}  // namespace kalvar::test
