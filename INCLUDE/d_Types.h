// Basic types of the binding, their exact widths, and the library's export marker.
#ifndef TESSDB_D_TYPES_H
#define TESSDB_D_TYPES_H

#include <cstdint>

// On Windows the engine is a DLL: its classes are exported while it is built and imported by the
// programs that link it. A static build (and every build elsewhere) needs no marker.
#if defined(_WIN32) && !defined(TESSDB_STATIC)
#  if defined(TESSDB_BUILDING)
#    define TESSDB_API __declspec(dllexport)
#  else
#    define TESSDB_API __declspec(dllimport)
#  endif
#else
#  define TESSDB_API
#endif

// Engine statics are built before any program static (the root object among them) and destroyed
// after it, whatever order the linker gives the translation units.
#if defined(__GNUC__)
#  define TESSDB_EARLY_INIT(priority) __attribute__((init_priority(priority)))
#else
#  define TESSDB_EARLY_INIT(priority)
#endif

typedef int16_t d_Short;
typedef uint16_t d_UShort;
typedef int32_t d_Long;
typedef uint32_t d_ULong;
typedef float d_Float;
typedef double d_Double;
typedef char d_Char;
typedef uint8_t d_Octet;
typedef bool d_Boolean;

static_assert(sizeof(d_Boolean) == 1, "stored booleans are one byte");
static_assert(sizeof(d_Float) == 4 && sizeof(d_Double) == 8, "stored floats are IEEE single and double");

// Stored formats are little-endian and the engine copies values to and from records as they lie
// in memory, so it builds only for little-endian targets.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#  error "tessdb stores little-endian records and needs a little-endian target"
#endif

#endif
