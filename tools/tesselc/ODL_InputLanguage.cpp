/*
 * Parses ODL text into a tree under a fresh root node, and recognises type names by trying literal
 * keywords first and then an identifier run.
 */
#include "ODL_InputLanguage.h"

#include <iostream>

#include "CustomAreas.h"
#include "NodesManager.h"
#include "ParseRule.h"

namespace {

// Tried in this order: "timestamp" must come before its prefix "time".
const char *const cLiteralTypes[] = {"short", "long", "unsigned long", "unsigned short", "float",
                                     "double", "boolean", "octet", "char", "string", "date",
                                     "timestamp", "time", "interval", "void"};

const char cIdentifierCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";

} // namespace

Node *ODL_InputLanguage::parse(const char *text)
{
    // The line stays open: "done" or the error display completes it.
    std::cout << "\nODL: Parsing input file..." << std::flush;
    // When no node was made since init, this node becomes NodesManager's root.
    Node *root = NodesManager::createNode("root", nullptr);
    int pos = 0;
    aStart::analyze(text, pos, root);
    // A fatal syntax error leaves through ParseRule::error, so this line prints only after a
    // complete parse.
    std::cout << "done\n"
              << "  0 error(s) found.\n";
    return root;
}

int ODL_InputLanguage::checkLiteral(const char *text, std::string *out)
{
    for (const char *literal : cLiteralTypes)
        if (int length = ParseRule::check(text, ParseRule::keyword, literal, out))
            return length;
    return 0;
}

int ODL_InputLanguage::checkUserType(const char *text, std::string *out)
{
    return ParseRule::check(text, ParseRule::fromSet, cIdentifierCharacters, out);
}

int ODL_InputLanguage::checkType(const char *text, std::string *out)
{
    if (int length = checkLiteral(text, out))
        return length;
    // An empty run answers 0, which means the text starts with no type at all.
    return checkUserType(text, out);
}
