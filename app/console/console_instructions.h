// The instructions the command console offers by name, the parameters each takes with their
// types, and which of them change the module (and so are sent only after a confirmation).
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace pb::console {

enum class ParameterKind {
    Byte,    // 0..255, decimal or 0x hex
    Word,    // 0..65535, sent high byte first
    Bytes4,  // 8 hex digits, the 4 bytes in the order sent
    Bytes32, // 64 hex digits (spaces allowed), the 32 bytes in the order sent
    HexBytes // any number of hex bytes, as typed
};

struct Parameter {
    const char *chinese;
    const char *english;
    ParameterKind kind;
    const char *initial; // the value offered at first
};

struct Instruction {
    int code;           // the instruction byte
    const char *name;   // the library function that sends it
    bool changesModule; // writes the flash, a register, the password or the address
    std::vector<Parameter> parameters;
};

// Every instruction of the list, in code order; the last one, "other", takes any code.
std::span<const Instruction> Instructions();
// The entry of the list that sends any instruction code with hex parameter bytes.
const Instruction &OtherInstruction();
// Code of the "other" entry (not an instruction byte).
constexpr int kOtherCode = -1;

// The parameter bytes of typed values (one text per parameter), or nothing with the reason in
// *error (in the language given) when a value does not fit its type.
std::optional<QByteArray> ParameterBytes(const Instruction &instruction,
                                         const std::vector<QString> &values, bool chinese,
                                         QString *error);

// True when sending this instruction byte changes what the module keeps: one of the list's
// changing instructions, or a code the list does not know.
bool ChangesModule(int code);

} // namespace pb::console
