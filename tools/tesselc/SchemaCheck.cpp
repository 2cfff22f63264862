#include "SchemaCheck.h"

#include <cctype>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include "Node.h"
#include "ParseRule.h"
#include "TESSEL_OutputLanguage.h"
#include "oInterfaceManager.h"

namespace {

const std::set<std::string> cKeywords = {
    "alignas",   "alignof",      "and",          "and_eq",      "asm",         "auto",          "bitand",
    "bitor",     "bool",         "break",        "case",        "catch",       "char",          "char8_t",
    "char16_t",  "char32_t",     "class",        "compl",       "concept",     "const",         "consteval",
    "constexpr", "constinit",    "const_cast",   "continue",    "co_await",    "co_return",     "co_yield",
    "decltype",  "default",      "delete",       "do",          "double",      "dynamic_cast",  "else",
    "enum",      "explicit",     "export",       "extern",      "false",       "float",         "for",
    "friend",    "goto",         "if",           "inline",      "int",         "long",          "mutable",
    "namespace", "new",          "noexcept",     "not",         "not_eq",      "nullptr",       "operator",
    "or",        "or_eq",        "private",      "protected",   "public",      "register",      "reinterpret_cast",
    "requires",  "return",       "short",        "signed",      "sizeof",      "static",        "static_assert",
    "static_cast", "struct",     "switch",       "template",    "this",        "thread_local",  "throw",
    "true",      "try",          "typedef",      "typeid",      "typename",    "union",         "unsigned",
    "using",     "virtual",      "void",         "volatile",    "wchar_t",     "while",         "xor",
    "xor_eq"};

// What the engine's public headers declare at file scope; the public member functions of d_Object
// and of its base oStreamable, which a member of the same name would hide from the program that
// calls them on its objects (the engine reaches its own fields as d_Object's, so their names are
// free); and the class-wide member that the generated headers give every class.
const std::set<std::string> cEngineNames = {
    "d_Association", "d_Binary",      "d_Boolean",       "d_Char",          "d_Collection",   "d_Database",
    "d_Dictionary",  "d_Double",      "d_Error",         "d_Extent",        "d_Float",        "d_Iterator",
    "d_Long",        "d_Object",      "d_Octet",         "d_Project",       "d_Ref",          "d_Ref_Any",
    "d_Short",       "d_String",      "d_Transaction",   "d_ULong",         "d_UShort",       "d_Varray",
    "db_error_entry", "db_errors",    "oArray",          "oCacheItem",      "oCacheManager",  "oCanStream",
    "oClass",        "oCollBlock",    "oCollValue",      "oDataSeg",        "oDataSegInfo",   "oDomain",
    "oDynaObject",   "oFile",         "oFileSystem",     "oInterface",      "oInterfaceManager", "oIterator",
    "oMappedRecords", "oNameStore",   "oNameTable",      "oQProgram",       "oRecordStorage",
    "oMember",       "oMemoryManager", "oMethod",        "oObjectId",       "oObjectManager", "oParameters",
    "oProperty",     "oQItem",        "oQOperator",      "oQValue",         "oQValueBoolean", "oQValueLong",
    "oQValueOf",     "oQValueRef",    "oQValueShort",    "oQValueString",   "oQValueULong",   "oQValueUShort",
    "oQuery",        "oQueryCollector", "oQueryVisitor", "oRecordPlan",     "oRecordView",    "oRefRecord",
    "oRefSeg",       "oRefSegInfo",   "oSQLLanguage",    "oSQLQuery",       "oSchemaKey",     "oSchemaKeyOf",
    "oSchemaManager", "oScopedValue", "oSegment",
    "oSegmentInfo",  "oSlabPool",     "oStorage",        "oStreamable",     "oTessel",        "oWholeCopy",
    "operPrec",      "pClass",        "pDatabase",       "pProperty",
    // d_Object and oStreamable
    "toStream", "fromStream", "d_activate", "d_deactivate", "d_afterNew", "d_beforeUpdate", "d_afterUpdate",
    "d_onDelete", "newObject", "newPersistent", "newLoaded", "mark_modified", "setMember", "setProperty",
    "getMember", "pin", "unpin", "setOutTrans", "isOutTrans", "partSize", "typeToStream", "typeFromStream",
    "memberToStream", "memberFromStream", "valueFromStream",
    // what TESSDB_SCHEMA_KEY declares in every generated class
    "cSchemaKey"};

// The engine's macros all begin so; a name of that form would be replaced in the header.
const std::string cMacroPrefix = "TESSDB_";

std::string upperCase(std::string name)
{
    for (char &c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Whether Windows takes a file of the name, with any suffix and in any letter case, for one of the
// devices that every directory has there: a database file of the name would never hold anything.
bool namesDevice(const std::string &name)
{
    static const std::set<std::string> devices = {"CON", "PRN", "AUX", "NUL"};
    std::string upper = upperCase(name);
    bool numbered = upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
                    std::isdigit(static_cast<unsigned char>(upper[3]));
    return numbered || devices.count(upper) > 0;
}

// Whether a class of the name would have no files of its own: its table's files are named after
// it, and a file system that ignores letter case (Windows) would give it the files of the engine's
// own objects too, which bear the name of the engine's domain.
bool namesNoClassFile(const std::string &name)
{
    return upperCase(name) == upperCase(oInterfaceManager::cSystemDomain) || namesDevice(name);
}

// An attribute's type, a relationship's target class, each a collection's element type.
const std::string &typeOf(const Node *member)
{
    return member->hasCollectionType() ? member->subNodes.front()->valueAt(1) : member->valueAt(0);
}

// The class and the member that a relationship's inverse names (both empty without an inverse):
// the two values behind its word "inverse", which follows the relationship's name.
std::pair<std::string, std::string> inverseOf(const Node *relationship)
{
    size_t word = relationship->hasCollectionType() ? 1 : 2;
    if (relationship->valueAt(word) != "inverse")
        return {};
    return {relationship->valueAt(word + 1), relationship->valueAt(word + 2)};
}

// What the check knows of a class once it has passed: its base and its own members by name.
struct CheckedClass {
    std::string base;
    std::map<std::string, const Node *> members;
};

// Walks the definitions in order; every fault is the text of its line behind "ERROR: ".
class Checker {
public:
    explicit Checker(const Node *root) : root(root)
    {
        for (const Node *definition : root->subNodes)
            classNames.insert(definition->valueAt(0));
    }

    // The first fault, or the empty text.
    std::string firstFault(const std::string &databasePath)
    {
        std::string directory, database;
        ParseRule::extractPath(databasePath, directory, database);
        if (database.empty())
            return "Database path <" + databasePath + "> has no database name.";
        // System names the engine's own domain, whose classes the database would be given; a
        // device would take the catalogues' files.
        if (database == oInterfaceManager::cSystemDomain || namesDevice(database))
            return "Database name " + database + " is reserved.";
        for (const Node *definition : root->subNodes) {
            std::string fault = classFault(definition);
            if (!fault.empty())
                return fault;
        }
        // An inverse may name a class defined later in the file: every class is known by now.
        for (const Node *definition : root->subNodes)
            for (const Node *member : definition->subNodes) {
                std::string fault = member->name == "relationship" ? inverseFault(definition->valueAt(0), member) : "";
                if (!fault.empty())
                    return fault;
            }
        return std::string();
    }

private:
    std::string classFault(const Node *definition)
    {
        const std::string &name = definition->valueAt(0);
        if (SchemaCheck::isReserved(name) || namesNoClassFile(name))
            return "Class name " + name + " is reserved.";
        if (checked.count(name))
            return "Class " + name + " defined twice.";
        CheckedClass cls;
        for (const Node *child : definition->subNodes) {
            if (child->name == "extends") {
                cls.base = child->valueAt(0);
                if (!checked.count(cls.base))
                    return "Base class " + cls.base + " of class " + name + " not found.";
            } else if (child->name == "attribute" || child->name == "relationship" || child->name == "method") {
                std::string fault = memberFault(name, cls, child);
                if (!fault.empty())
                    return fault;
                cls.members.emplace(child->memberName(), child);
            }
        }
        checked[name] = cls;
        return std::string();
    }

    std::string memberFault(const std::string &className, const CheckedClass &cls, const Node *member) const
    {
        const std::string &name = member->memberName();
        std::string where = " of class " + className;
        // A class's own name inside it names its constructor.
        if (SchemaCheck::isReserved(name) || name == className)
            return "Member name " + name + where + " is reserved.";
        if (cls.members.count(name))
            return "Member " + name + where + " defined twice.";
        std::string definer = baseDefining(cls.base, name);
        if (!definer.empty())
            return "Member " + name + where + " already defined in base class " + definer + ".";
        const std::string &type = typeOf(member);
        where = " of member " + name + where;
        if (member->name == "relationship" && !classNames.count(type))
            return "Class " + type + where + " not found.";
        if (member->name != "attribute" || TESSEL_OutputLanguage::translateLiteral(type) >= 0)
            return std::string();
        if (!classNames.count(type))
            return "Type " + type + where + " not found.";
        // Collections hold values they copy, which persistent objects are not.
        if (member->hasCollectionType())
            return "Type " + type + where + " is a class: only a relationship can collect it.";
        // An embedded object's size is part of the layout.
        if (!checked.count(type))
            return "Type " + type + where + " must be defined before " + className + ".";
        return std::string();
    }

    // The relationship's inverse B::m, when it has one, must be a member of the relationship's
    // class (B is that class or one of its bases, and m a member of B or of one of B's bases), and
    // a relationship that can hold an object of the class back: its own class is that class or
    // one of its bases.
    std::string inverseFault(const std::string &className, const Node *relationship) const
    {
        const std::pair<std::string, std::string> inverse = inverseOf(relationship);
        if (inverse.first.empty())
            return std::string();
        const std::string &target = typeOf(relationship);
        std::string where = " of member " + relationship->memberName() + " of class " + className;
        std::string named = "Inverse " + inverse.first + "::" + inverse.second + where;
        if (!checked.count(inverse.first))
            return "Class " + inverse.first + " of the inverse" + where + " not found.";
        if (!derives(target, inverse.first))
            return named + " is not a member of class " + target + ".";
        std::string definer = baseDefining(inverse.first, inverse.second);
        if (definer.empty())
            return named + " not found.";
        const Node *member = checked.at(definer).members.at(inverse.second);
        if (member->name != "relationship" || !derives(className, typeOf(member)))
            return named + " is not a relationship to class " + className + ".";
        return std::string();
    }

    // The class, or the base at any level of it, that has a member of the name; empty when none has.
    std::string baseDefining(std::string base, const std::string &member) const
    {
        for (auto found = checked.find(base); found != checked.end(); found = checked.find(base)) {
            if (found->second.members.count(member))
                return base;
            base = found->second.base;
        }
        return std::string();
    }

    // Whether the class is the base or derives from it at any level.
    bool derives(std::string cls, const std::string &base) const
    {
        for (auto found = checked.find(cls); found != checked.end(); found = checked.find(cls)) {
            if (cls == base)
                return true;
            cls = found->second.base;
        }
        return false;
    }

    const Node *root;
    std::set<std::string> classNames;
    // The classes that passed so far, by name.
    std::map<std::string, CheckedClass> checked;
};

} // namespace

bool SchemaCheck::accepts(const Node *root, const std::string &databasePath)
{
    std::string fault = Checker(root).firstFault(databasePath);
    if (fault.empty())
        return true;
    std::cout << "ERROR: " << fault << std::endl;
    return false;
}

bool SchemaCheck::isReserved(const std::string &name)
{
    return cKeywords.count(name) || cEngineNames.count(name) || name.compare(0, cMacroPrefix.size(), cMacroPrefix) == 0;
}
