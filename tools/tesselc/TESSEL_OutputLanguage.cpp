#include "TESSEL_OutputLanguage.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "Node.h"
#include "ParseRule.h"
#include "tessdb.h"

// The compiler's engine root object.
oTessel tesselApplication;

TESSEL_OutputLanguage::TESSEL_OutputLanguage() : created(false)
{
    oTessel::init();
}

TESSEL_OutputLanguage::~TESSEL_OutputLanguage()
{
    oTessel::deinit();
}

long TESSEL_OutputLanguage::translateLiteral(std::string type)
{
    static const struct {
        const char *name;
        long code;
    } literals[] = {{"long", oMember::tLong},      {"short", oMember::tShort},   {"unsigned long", oMember::tULong},
                    {"unsigned short", oMember::tUShort}, {"float", oMember::tFloat}, {"double", oMember::tDouble},
                    {"boolean", oMember::tBoolean}, {"octet", oMember::tOctet},   {"char", oMember::tChar},
                    {"string", oMember::tString},  {"date", oMember::tString},   {"time", oMember::tString},
                    {"timestamp", oMember::tULong}, {"interval", oMember::tString}};
    for (const auto &literal : literals)
        if (type == literal.name)
            return literal.code;
    return -1;
}

bool TESSEL_OutputLanguage::databaseExists(const std::string &databasePath)
{
    // The reference catalogue makes a database: it is the file the engine opens and locks first.
    std::error_code ignored;
    return std::filesystem::exists(databasePath + ".rdd", ignored);
}

std::string TESSEL_OutputLanguage::MemberType::descriptor(const std::string &domain) const
{
    if (className.empty())
        return "";
    return (engineClass ? std::string(oInterfaceManager::cSystemDomain) : domain) + "::" + className;
}

TESSEL_OutputLanguage::MemberType TESSEL_OutputLanguage::memberType(const Node *member)
{
    // Every collection kind is an embedded d_Varray; its element type is not recorded.
    if (member->hasCollectionType())
        return {oMember::tObject, "d_Varray", true};
    const std::string &type = member->valueAt(0);
    if (member->name != "attribute")
        return {oMember::tRef, type, false};
    long literal = translateLiteral(type);
    if (literal >= 0)
        return {oMember::types(literal), "", false};
    return {oMember::tObject, type, false};
}

void TESSEL_OutputLanguage::addMember(oClass *cls, const Node *member, const std::string &domain)
{
    if (member->name != "attribute" && member->name != "relationship")
        return;
    MemberType described = memberType(member);
    cls->addProperty(member->memberName().c_str(), described.type, oMember::stored,
                     d_String(described.descriptor(domain).c_str()));
}

void TESSEL_OutputLanguage::describe(oClass *cls, const Node *definition, const std::string &domain)
{
    if (!definition->subNodes.empty() && definition->subNodes[0]->name == "extends") {
        // The check made sure that the base is a class defined earlier, and so described by now.
        const std::string &base = definition->subNodes[0]->valueAt(0);
        cls->addBase(oInterfaceManager::searchInterface(domain.c_str(), base.c_str()));
    } else {
        cls->makePersistent();
    }
    for (const Node *child : definition->subNodes)
        addMember(cls, child, domain);
}

std::string TESSEL_OutputLanguage::translate(Node *root, std::string databasePath)
{
    std::string directory, domain;
    ParseRule::extractPath(databasePath, directory, domain);
    // Every class is registered before any is described, so that a reference to a class defined
    // later in the file names it; a layout needs only classes defined earlier.
    std::vector<std::pair<oClass *, const Node *>> classes;
    for (const Node *definition : root->subNodes) {
        std::unique_ptr<oClass> cls(new oClass(definition->valueAt(0).c_str()));
        if (oInterfaceManager::registerInterface(domain.c_str(), cls.get()))
            classes.emplace_back(cls.release(), definition);
    }
    for (const auto &entry : classes)
        describe(entry.first, entry.second, domain);
    try {
        // Creating replaces a database of the same name, and the one there may hold objects.
        if (databaseExists(databasePath))
            throw d_Error(3103);
        d_Database database;
        d_Project project;
        database.create(project, databasePath.c_str(), 100000, 50000, 10000, 5000);
        created = true;
    } catch (const d_Error &error) {
        std::cout << "Database error: " << error.what() << std::endl;
    } catch (...) {
        std::cout << "Unknow error!" << std::endl;
    }
    return "";
}
