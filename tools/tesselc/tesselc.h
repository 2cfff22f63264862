// What the compiler's program and its generated files say about the compiler.
#ifndef TESSELC_TESSELC_H
#define TESSELC_TESSELC_H

inline constexpr char tesselcVersion[] = "1.0.5b";

#endif
