// The writer's tables of the filter format.
#include "tools/writer/filter/FilterWriterFormat.h"

namespace filterwriter {

const OpInfo kOpInfo[kOpcodeCount] = {
    {2, true, false},  {2, true, false},  {2, true, false},  {2, true, false},   // Mov Cmp Add Sub
    {1, false, true},  {1, false, true},  {1, true, false},  {1, true, false},   // Jz Jnz Inc Dec
    {1, false, true},  {2, true, false},  {2, true, false},  {2, true, false},   // Jmp Xor And Or
    {2, true, false},  {1, false, true},  {1, false, true},  {1, false, true},   // Test Js Jns Jb
    {1, false, true},  {1, false, true},  {1, false, true},  {1, false, false},  // Jbe Ja Jae Push
    {1, false, false}, {1, false, true},  {0, false, false}, {1, true, false},   // Pop Call Ret Not
    {2, true, false},  {2, true, false},  {2, true, false},  {1, true, false},   // Shl Shr Sar Neg
    {0, false, false}, {0, false, false}, {0, false, false}, {0, false, false},  // Pusha .. Popf
    {2, false, false}, {2, false, false}, {2, true, false},  {2, true, false},   // Movzx .. Mul
    {2, true, false},  {2, true, false},  {2, true, false},  {0, false, false},  // Div Adc Sbb Nop
};

const StandardCodeId kStandardCodeIds[7] = {
    {StandardFilter::E8, 53, 0xAD576887},       {StandardFilter::E8E9, 57, 0x3CD7E57E},
    {StandardFilter::Itanium, 120, 0x3769893F}, {StandardFilter::Delta, 29, 0x0E06077D},
    {StandardFilter::Rgb, 149, 0x1C2C5DC8},     {StandardFilter::Audio, 216, 0xBC85E701},
    {StandardFilter::UpCase, 40, 0x46B9C560},
};

}  // namespace filterwriter
