#include "TESSEL_OutputLanguage.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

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

void TESSEL_OutputLanguage::addMember(oClass *cls, Node *member, const std::string &domain)
{
    bool attribute = member->name == "attribute";
    if ((!attribute && member->name != "relationship") || member->values.empty())
        return;
    bool collection = !member->subNodes.empty() && member->subNodes[0]->name == "aCollection";
    if (collection) {
        // Every collection kind is an embedded d_Varray; its element type is not recorded.
        cls->addProperty(member->values[0].c_str(), oMember::tObject, oMember::stored, d_String("System::d_Varray"));
        return;
    }
    if (member->values.size() < 2)
        return;
    const std::string &type = member->values[0];
    const char *name = member->values[1].c_str();
    d_String classDescriptor((domain + "::" + type).c_str());
    long literal = attribute ? translateLiteral(type) : -1;
    if (literal >= 0)
        cls->addProperty(name, oMember::types(literal), oMember::stored, d_String(""));
    else
        cls->addProperty(name, attribute ? oMember::tObject : oMember::tRef, oMember::stored, classDescriptor);
}

std::string TESSEL_OutputLanguage::translate(Node *root, std::string databasePath)
{
    std::string directory, domain;
    ParseRule::extractPath(databasePath, directory, domain);
    for (Node *definition : root->subNodes) {
        std::unique_ptr<oClass> cls(new oClass(definition->values.empty() ? "" : definition->values[0].c_str()));
        size_t first = 0;
        if (!definition->subNodes.empty() && definition->subNodes[0]->name == "extends") {
            const std::string &baseName = definition->subNodes[0]->values[0];
            oInterface *base = oInterfaceManager::searchInterface(domain.c_str(), baseName.c_str());
            if (!base) {
                // A base must be defined earlier in the file: no database is made without it.
                std::cout << "ERROR: Base class " << baseName << " of class " << cls->getName() << " not found."
                          << std::endl;
                return "";
            }
            cls->addBase(base);
            first = 1;
        } else {
            cls->makePersistent();
        }
        for (size_t i = first; i < definition->subNodes.size(); ++i)
            addMember(cls.get(), definition->subNodes[i], domain);
        if (oInterfaceManager::registerInterface(domain.c_str(), cls.get()))
            cls.release();
    }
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
