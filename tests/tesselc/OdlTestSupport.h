// Helpers of the compiler's tests: parsing a source as the compiler does, describing the tree
// it gives, and reading what the back end wrote.
#ifndef TESSDB_TESTS_ODLTESTSUPPORT_H
#define TESSDB_TESTS_ODLTESTSUPPORT_H

#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include "ChildProcess.h"
#include "Node.h"
#include "NodesManager.h"
#include "ODL_InputLanguage.h"
#include "ParseRule.h"

// Keeps what is written to std::cout during the scope.
class CoutCapture {
public:
    CoutCapture() : previous(std::cout.rdbuf(buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(previous); }
    CoutCapture(const CoutCapture &) = delete;
    CoutCapture &operator=(const CoutCapture &) = delete;

    std::string text() const { return buffer.str(); }

private:
    std::ostringstream buffer;
    std::streambuf *previous;
};

// The compiler never releases its tree; a test that parses several sources does.
inline void releaseTree(Node *node)
{
    for (Node *child : node->subNodes)
        releaseTree(child);
    delete node;
}

// The subtree in one line: name(value,value)[child child], the parentheses and brackets left
// out when empty.
inline std::string describe(const Node *node)
{
    std::string text = node->name;
    if (!node->values.empty()) {
        text += "(";
        for (size_t i = 0; i < node->values.size(); ++i)
            text += (i ? "," : "") + node->values[i];
        text += ")";
    }
    if (!node->subNodes.empty()) {
        text += "[";
        for (size_t i = 0; i < node->subNodes.size(); ++i)
            text += (i ? " " : "") + describe(node->subNodes[i]);
        text += "]";
    }
    return text;
}

// A source parsed as at the start of a run (first node, line 1); the tree lives as long as this.
class ParsedSource {
public:
    explicit ParsedSource(const std::string &source)
    {
        NodesManager::init();
        ParseRule::countRow = 1;
        CoutCapture capture;
        tree = ODL_InputLanguage().parse(source.c_str());
        printed = capture.text();
    }
    ~ParsedSource() { releaseTree(tree); }
    ParsedSource(const ParsedSource &) = delete;
    ParsedSource &operator=(const ParsedSource &) = delete;

    Node *root() const { return tree; }
    const std::string &output() const { return printed; }

private:
    Node *tree;
    std::string printed;
};

// A parse in a child process, for sources whose syntax error ends the process.
inline ChildRun parseInChild(const std::string &source)
{
    return runInChild([&] {
        NodesManager::init();
        ParseRule::countRow = 1;
        ODL_InputLanguage().parse(source.c_str());
    });
}

inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text with the 24-character time of its "// Compiled at: " line replaced by "<time>", or an
// empty text when that line is missing or its time is not in ctime's form.
inline std::string withoutTime(const std::string &header)
{
    static const std::regex ctimeForm("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] "
                                      "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
    const std::string label = "// Compiled at: ";
    std::string::size_type at = header.find(label);
    if (at == std::string::npos)
        return std::string();
    at += label.size();
    std::string time = header.substr(at, 24);
    if (!std::regex_match(time, ctimeForm) || header.compare(at + 24, 2, "\r\n") != 0)
        return std::string();
    return header.substr(0, at) + "<time>" + header.substr(at + 24);
}

#endif
