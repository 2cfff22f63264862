// The ODL front end and the schema check on any source text: a source either parses into a tree,
// which the check accepts or refuses, or stops at a syntax error, which here unwinds the parse
// instead of ending the process.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <streambuf>
#include <string>

#include "Node.h"
#include "NodesManager.h"
#include "ODL_InputLanguage.h"
#include "ParseRule.h"
#include "SchemaCheck.h"

namespace {

struct SyntaxError {};

// Takes the parser's progress and error displays, which would only slow the fuzzer down.
class Sink : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

void release(Node *node)
{
    for (Node *child : node->subNodes)
        release(child);
    delete node;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static Sink sink;
    std::cout.rdbuf(&sink);
    ParseRule::beforeFatalEnd = [] { throw SyntaxError(); };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // As a loaded file: the bytes and a NUL behind them, a NUL inside ending the text early.
    std::string source(reinterpret_cast<const char *>(data), size);
    NodesManager::init();
    ParseRule::countRow = 1;
    try {
        SchemaCheck::accepts(ODL_InputLanguage().parse(source.c_str()), "data/fuzz");
    } catch (const SyntaxError &) {
    }
    // The compiler keeps its tree until it ends; here each tree goes with its source.
    if (NodesManager::root)
        release(NodesManager::root);
    NodesManager::init();
    return 0;
}
