/*
 * Parses ODL source by recursive descent. aStart walks the top-level definitions; each interface
 * or class reads its name, its optional extends and extent clauses and a body of members, and each
 * member rule builds its nodes with NodesManager under the definition's node. The local helpers
 * share one protocol with the rules: blanks before a token are skipped first, and pos advances
 * only over what was consumed. Words enter a node's values in the order they are read, so that
 * order is what later stages receive.
 */
#include "CustomAreas.h"

#include <initializer_list>
#include <string>

#include "Node.h"
#include "NodesManager.h"
#include "ODL_InputLanguage.h"
#include "ParseRule.h"

namespace {

// Used for a missing or malformed word and for a body member that no rule accepts.
const char cInvalidSyntax[] = "Invalid Syntax";

// Every token may follow blanks. Skipping moves the position for good, so each run of blanks is
// skipped, and its line feeds counted, exactly once.
void skip(const char *text, int &pos)
{
    pos += ParseRule::jump(text + pos, ParseRule::blanks);
}

// Consumes the keyword or punctuation when the text, past blanks, begins with it.
bool accept(const char *text, int &pos, const char *token)
{
    skip(text, pos);
    // check answers the token's length or 0, so on a mismatch pos keeps only the skipped blanks.
    int length = ParseRule::check(text + pos, ParseRule::keyword, token, nullptr);
    pos += length;
    return length > 0;
}

// The first of the tokens that is there, consumed; empty when none is.
std::string acceptOneOf(const char *text, int &pos, std::initializer_list<const char *> tokens)
{
    // The first match wins, so the order of the tokens decides between alternatives; aParameter
    // tries "inout" before "in".
    for (const char *token : tokens)
        if (accept(text, pos, token))
            return token;
    return std::string();
}

// Consumes the token, or reports the message at the position just past the skipped blanks.
void require(const char *text, int &pos, const char *token, const char *msg)
{
    if (!accept(text, pos, token))
        ParseRule::error(text, pos, msg, true);
}

// Reads a word with the matcher into the node's values; a missing word is a syntax error.
void readWord(int (*matcher)(const char *, std::string *), const char *text, int &pos, Node *node)
{
    skip(text, pos);
    std::string word;
    // The matcher answers the length it consumed and fills in the word. An empty word counts as no
    // match whatever that length is.
    pos += matcher(text + pos, &word);
    if (word.empty())
        ParseRule::error(text, pos, cInvalidSyntax, true);
    node->addValue(word.c_str());
}

void readName(const char *text, int &pos, Node *node)
{
    readWord(ODL_InputLanguage::checkUserType, text, pos, node);
}

void readType(const char *text, int &pos, Node *node)
{
    readWord(ODL_InputLanguage::checkType, text, pos, node);
}

// Members up to the closing brace, which is consumed.
void readBody(const char *text, int &pos, Node *definition)
{
    // A rule that answers 0 has consumed a whole member, so the loop looks again. The brace test
    // reads text[pos] before any blanks are skipped, so a "}" that follows blanks is consumed by
    // the require below instead.
    for (;;) {
        if (text[pos] == '}') {
            ++pos;
            return;
        }
        // aMethod accepts anything that begins with a type, so it comes after the two keyword
        // rules.
        if (aAttribute::analyze(text, pos, definition) == 0 ||
            aRelationship::analyze(text, pos, definition) == 0 ||
            aMethod::analyze(text, pos, definition) == 0)
            continue;
        // No member matched, so anything other than a closing brace here is a syntax error.
        require(text, pos, "}", cInvalidSyntax);
        return;
    }
}

// Interfaces and classes differ only in their keyword, which also names their node.
int analyzeDefinition(const char *keyword, const char *text, int &pos, Node *parent)
{
    // Answers 1 with no node when the keyword is absent. Once the keyword is present, every later
    // part is required except the extends and extent clauses.
    if (!accept(text, pos, keyword))
        return 1;
    Node *definition = NodesManager::createNode(keyword, parent);
    readName(text, pos, definition);
    aInheritance::analyze(text, pos, definition);
    aExtent::analyze(text, pos, definition);
    require(text, pos, "{", "Missing character '{'");
    readBody(text, pos, definition);
    require(text, pos, ";", "Missing character ';'");
    return 0;
}

} // namespace

int aStart::analyze(const char *text, int &pos, Node *parent)
{
    // Each definition is parsed relative to its own first character, where its error displays
    // begin.
    const char *definition = text + pos;
    // Each definition starts at position 0 of its own text, and at ends up holding its length,
    // which moves definition on.
    for (;;) {
        definition += ParseRule::jump(definition, ParseRule::blanks);
        int at = 0;
        if (aInterface::analyze(definition, at, parent) == 0 || aClass::analyze(definition, at, parent) == 0) {
            definition += at;
            continue;
        }
        // When neither rule matched, only the end of the text stops the loop; anything else is an
        // error.
        if (*definition == '\0')
            break;
        ParseRule::error(definition, 0, "There aren't the words 'interface' or 'class'", true);
    }
    // pos is given back relative to the caller's text, at the terminating NUL.
    pos = int(definition - text);
    return 0;
}

int aInterface::analyze(const char *text, int &pos, Node *parent)
{
    return analyzeDefinition("interface", text, pos, parent);
}

int aClass::analyze(const char *text, int &pos, Node *parent)
{
    return analyzeDefinition("class", text, pos, parent);
}

int aInheritance::analyze(const char *text, int &pos, Node *parent)
{
    if (!accept(text, pos, "extends"))
        return 1;
    // The base's name becomes the single value of an "extends" node under the definition.
    readName(text, pos, NodesManager::createNode("extends", parent));
    return 0;
}

int aExtent::analyze(const char *text, int &pos, Node *parent)
{
    // After "(" the word extent and a closing ")" are both required, so a parenthesis here always
    // opens an extent clause.
    if (!accept(text, pos, "("))
        return 1;
    Node *extent = NodesManager::createNode("extent", parent);
    require(text, pos, "extent", cInvalidSyntax);
    readName(text, pos, extent);
    require(text, pos, ")", "Missing character ')'");
    return 0;
}

int aAttribute::analyze(const char *text, int &pos, Node *parent)
{
    if (!accept(text, pos, "attribute"))
        return 1;
    Node *attribute = NodesManager::createNode("attribute", parent);
    // A collection type gets its own node under the attribute; otherwise the plain type is the
    // attribute's first value, followed by its name.
    if (aCollection::analyze(text, pos, attribute) != 0)
        readType(text, pos, attribute);
    readName(text, pos, attribute);
    require(text, pos, ";", "Missing character ';'");
    return 0;
}

int aRelationship::analyze(const char *text, int &pos, Node *parent)
{
    if (!accept(text, pos, "relationship"))
        return 1;
    Node *relationship = NodesManager::createNode("relationship", parent);
    // Without a collection, the relationship's target is read as a user type name, not with
    // checkType.
    if (aCollection::analyze(text, pos, relationship) != 0)
        readName(text, pos, relationship);
    readName(text, pos, relationship);
    // The values are, in order, the target (when not a collection), the name, and for an inverse
    // the marker "inverse", then the class and its member.
    if (accept(text, pos, "inverse")) {
        relationship->addValue("inverse");
        readName(text, pos, relationship);
        require(text, pos, "::", "Missing character '::'");
        readName(text, pos, relationship);
    }
    require(text, pos, ";", "Missing character ';'");
    return 0;
}

int aMethod::analyze(const char *text, int &pos, Node *parent)
{
    skip(text, pos);
    // With a null word, checkType only tests whether a type starts here. On failure nothing past
    // the blanks is consumed and the rule answers absent.
    if (ODL_InputLanguage::checkType(text + pos, nullptr) == 0)
        return 1;
    Node *method = NodesManager::createNode("method", parent);
    readType(text, pos, method);
    readName(text, pos, method);
    aParameter::analyze(text, pos, method);
    require(text, pos, ";", "Missing character ';'");
    return 0;
}

int aCollection::analyze(const char *text, int &pos, Node *parent)
{
    // The node's values are the kind, then the element type.
    std::string kind = acceptOneOf(text, pos, {"set", "list", "bag"});
    if (kind.empty())
        return 1;
    Node *collection = NodesManager::createNode("aCollection", parent);
    collection->addValue(kind.c_str());
    require(text, pos, "<", "Missing character '<'");
    readType(text, pos, collection);
    require(text, pos, ">", "Missing character '>'");
    return 0;
}

int aParameter::analyze(const char *text, int &pos, Node *parent)
{
    require(text, pos, "(", "Missing character '('");
    bool afterComma = false;
    for (;;) {
        // A ")" directly behind "(" or "," ends the list; behind blanks only when no "," came.
        if (text[pos] == ')') {
            ++pos;
            return 0;
        }
        std::string direction = acceptOneOf(text, pos, {"inout", "out", "in"});
        if (direction.empty()) {
            if (text[pos] == ')' && !afterComma) {
                ++pos;
                return 0;
            }
            ParseRule::error(text, pos, "Missing words 'in' or 'out' or 'inout' or character ')'", true);
        }
        // Each parameter node holds its direction, then its type (unless a collection node carries
        // it), then its name.
        Node *parameter = NodesManager::createNode("aParameter", parent);
        parameter->addValue(direction.c_str());
        if (aCollection::analyze(text, pos, parameter) != 0)
            readType(text, pos, parameter);
        readName(text, pos, parameter);
        // Without a comma the list must close right here.
        if (!accept(text, pos, ",")) {
            require(text, pos, ")", "',' or ')' missed");
            return 0;
        }
        afterComma = true;
    }
}
