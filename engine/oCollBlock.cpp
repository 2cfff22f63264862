// The collection blocks of the engine's own stored classes and of the database's name
// dictionary, built once here so that the library provides them to the programs that link it
// (their declarations in the headers carry the export marker).
#include "oCollBlock.h"

#include "oSchema.h"

template class oCollBlock<d_Ref<pClass>>;
template class oCollBlock<d_Ref<pProperty>>;
template class oCollBlock<d_Association<d_String, d_Ref_Any>>;
template class oCollBlock<d_Ref_Any>;
