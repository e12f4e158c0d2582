// Stand-in PPM model: no PPM block is accepted yet.
#include "decompress/PpmModel.h"

bool PpmModel::InitFromStream(LzDecoder*, int32_t*) { return false; }

int32_t PpmModel::DecodeByte() { return -1; }

void PpmModel::ResetAfterError() {}
