/*
 * Runs the Query menu. The user picks a class of the open database by number or name and types a
 * condition; the engine's query fills result with references. Each reference is rebuilt through
 * nvObjectImage and printed member by member, nesting into embedded objects. The chosen class is
 * kept both as its position in the domain and as its name, and clearQuery resets both together
 * with the condition.
 */
#include "nvQueryMenu.h"

#include <cctype>
#include <cstring>
#include <iostream>
#include <memory>

#include "console.h"
#include "d_Transaction.h"
#include "nvApplication.h"
#include "nvDatabaseMenu.h"
#include "nvObjectImage.h"
#include "oDomain.h"
#include "oSQLLanguage.h"
#include "oTessel.h"

namespace {

oTessel queryMenuRoot;

const char *orNone(const d_String &text)
{
    return text.length() > 0 ? text.c_str() : "<none>";
}

oDomain *databaseClasses()
{
    return application.currentDatabase.getDomain();
}

uint32_t classCount()
{
    oDomain *domain = databaseClasses();
    // With no domain the class count is zero, which puts every choice out of range.
    return domain ? domain->getCount() : 0;
}

} // namespace

nvQueryMenu::nvQueryMenu() : shMenu(d_String("Query")), condition(64, 64), extentName(64, 64), extentIndex(-1)
{
    toolbar->add(shButton(d_String("[N]ew"), 'n', true));
    toolbar->add(shButton(d_String("[M]odify"), 'm', false));
    toolbar->add(shButton(d_String("e[X]ecute"), 'x', false));
    toolbar->add(shButton(d_String("[L]oad"), 'l', true));
    toolbar->add(shButton(d_String("[S]ave"), 's', false));
    toolbar->add(shButton(d_String("[H]elp"), 'h', true));
    toolbar->add(shButton(d_String("[E]xit"), 'e', true));
    if (application.hasDatabase())
        return;
    try {
        // A temporary database menu is used only for its prompt, and its command states are
        // dropped with it. A failed open is shown here and leaves isReady false, so the main menu
        // does not enter this one.
        nvDatabaseMenu opener;
        opener.open();
    } catch (const d_Error &error) {
        application.showError(error);
    }
}

bool nvQueryMenu::isReady() const
{
    return application.hasDatabase();
}

void nvQueryMenu::run()
{
    auto screen = [this] {
        show();
        std::cout << std::endl << "Extent.....: " << orNone(extentName);
        std::cout << std::endl << "Condition..: " << orNone(condition) << std::endl;
    };
    application.runMenu(*this, screen, [this](char key) {
        switch (key) {
        case 'n':
            newQuery();
            break;
        case 'x':
            execute();
            break;
        case 'h':
            help();
            break;
        case 'e':
            return false;
        }
        return true;
    });
}

void nvQueryMenu::help()
{
    static const char *const lines[] = {
        "[N]ew.........: Write a new query.",
        "[M]odify......: Modify current query.",
        "e[X]ecute.....: Execute current query.",
        "[L]oad........: Load a query from file.",
        "[S]ave........: Save the query on file.",
        "[H]elp........: This Help.",
        "[E]xit........: Exit by current form and return back to the previous menu."};
    show();
    writeHelp(lines, sizeof lines / sizeof lines[0]);
}

void nvQueryMenu::newQuery()
{
    show();
    if (selectExtent())
        readCondition();
    // A failed choice clears the condition, and an empty typed line leaves it empty, so in either
    // case Modify, Execute and Save are turned off.
    bool runnable = condition.length() > 0;
    toolbar->setEnabled("[M]odify", runnable);
    toolbar->setEnabled("e[X]ecute", runnable);
    toolbar->setEnabled("[L]oad", true);
    toolbar->setEnabled("[S]ave", runnable);
}

bool nvQueryMenu::selectExtent()
{
    oDomain *domain = databaseClasses();
    uint32_t count = classCount();
    std::cout << std::endl << "EXTENT LIST:" << std::endl;
    for (uint32_t i = 0; i < count; ++i)
        std::cout << std::endl << "(" << i << ")" << domain->getInterface(uint16_t(i))->getName();
    std::cout << std::endl << "Select an extent >> ";
    readLine(extentName);

    const char *answer = extentName.c_str();
    int64_t chosen = -1;
    if (std::isdigit(static_cast<unsigned char>(answer[0]))) {
        // Leading digits only; a number too long for any class list counts as out of range.
        chosen = 0;
        // Digits stop being read once the value reaches the count. For example, with five classes
        // "12" reads 1, then 12, and is refused; "3x" gives 3. With no domain any number stays 0
        // and is refused, so the domain is never touched.
        for (const char *digit = answer; std::isdigit(static_cast<unsigned char>(*digit)) && chosen < count; ++digit)
            chosen = chosen * 10 + (*digit - '0');
    } else if (domain) {
        // A class may be chosen by its name as well as by its number.
        for (uint32_t i = 0; i < count && chosen < 0; ++i)
            if (extentName == domain->getInterface(uint16_t(i))->getName())
                chosen = i;
    }
    if (chosen < 0 || chosen >= count) {
        clearQuery();
        return false;
    }
    extentIndex = int32_t(chosen);
    // The stored name is replaced by the class's own name, so a number typed by the user shows as
    // the class name.
    extentName = domain->getInterface(uint16_t(chosen))->getName();
    return true;
}

void nvQueryMenu::readCondition()
{
    std::cout << std::endl << "Condition >> ";
    readLine(condition);
}

void nvQueryMenu::clearQuery()
{
    extentName = "";
    condition = "";
    extentIndex = -1;
}

void nvQueryMenu::execute()
{
    oDomain *domain = databaseClasses();
    // Without a chosen class or a domain, nothing is run and no key prompt is shown.
    oInterface *cls = extentIndex >= 0 && domain ? domain->getInterface(uint16_t(extentIndex)) : nullptr;
    if (!cls)
        return;
    {
        d_Transaction transaction;
        transaction.begin();
        // Earlier results are dropped, so only this run's references are shown.
        result.remove_all();
        // A d_Error raised here leaves through runMenu, which shows it and leaves the menu.
        oSQLLanguage::executeQuery(&application.currentDatabase, uint16_t(extentIndex + 100), condition.c_str(),
                                   &result);
        d_Iterator<d_Ref_Any> walk = result.create_iterator();
        d_Ref_Any found;
        while (walk.next(found))
            displayFound(found, cls);
        transaction.commit();
    }
    waitAnyKey();
}

void nvQueryMenu::displayFound(const d_Ref_Any &found, oInterface *cls)
{
    // load answers null when the record cannot be read or the layout does not fit. The image is
    // deleted when this call ends.
    std::unique_ptr<nvObjectImage> object(nvObjectImage::load(found, cls));
    if (object) {
        displayObject(object.get(), cls);
        return;
    }
    std::unique_ptr<char[]> identifier(found.dump());
    std::cout << "Object <" << identifier.get() << "> cannot be read." << std::endl;
}

void nvQueryMenu::displayObject(d_Object *object, oInterface *cls)
{
    std::cout << "- DISPLAY OBJECT -" << std::endl;
    std::cout << "Class: " << cls->getName() << " - Size: " << cls->getStreamSize() << std::endl;
    cls->forEachMember([&](oMember *member) { displayMember(object, member); });
}

void nvQueryMenu::displayMember(d_Object *object, oMember *member)
{
    std::cout << member->getName();
    // A method has no stored value, so only its kind is printed.
    if (member->getKind() == oMember::method) {
        std::cout << "\tKind: Method" << std::endl;
        return;
    }
    // The Memory pair locates the value read below; the Perm. pair is printed as the description
    // holds it.
    std::cout << "\t Kind: Prop." << "\tType: " << member->getType() << "\tMemory: " << member->mOffset << "/"
              << member->mSize << "\tPerm.: " << member->pOffset << "/" << member->pSize << "\n\t\t Value: ";
    displayValue(reinterpret_cast<char *>(object) + member->mOffset, member);
    std::cout << std::endl;
}

void nvQueryMenu::displayValue(char *address, oMember *member)
{
    switch (member->getType()) {
    case oMember::tShort:
        std::cout << *reinterpret_cast<d_Short *>(address);
        break;
    case oMember::tUShort:
        std::cout << *reinterpret_cast<d_UShort *>(address);
        break;
    case oMember::tLong:
        std::cout << *reinterpret_cast<d_Long *>(address);
        break;
    case oMember::tULong:
        std::cout << *reinterpret_cast<d_ULong *>(address);
        break;
    case oMember::tFloat:
        std::cout << *reinterpret_cast<d_Float *>(address);
        break;
    case oMember::tDouble:
        std::cout << *reinterpret_cast<d_Double *>(address);
        break;
    case oMember::tString:
        std::cout << *reinterpret_cast<d_String *>(address);
        break;
    case oMember::tRef: {
        std::unique_ptr<char[]> identifier(reinterpret_cast<d_Ref_Any *>(address)->dump());
        std::cout << identifier.get();
        break;
    }
    case oMember::tBinary: {
        const d_Binary *bytes = reinterpret_cast<d_Binary *>(address);
        uint32_t length = bytes->getLength();
        if (length == 0)
            break;
        const char *data = bytes->getData();
        // The bytes are written up to the first zero byte, or the whole length if there is none.
        // For example, "ab", a zero byte and "cd" (length 5) print as "ab".
        const void *end = std::memchr(data, '\0', length);
        std::cout.write(data, end ? static_cast<const char *>(end) - data : std::streamsize(length));
        break;
    }
    case oMember::tObject:
        // An embedded object prints as a nested object block, read at the member's address with
        // its own class.
        if (member->typeClass)
            displayObject(reinterpret_cast<d_Object *>(address), member->typeClass);
        break;
    // Any other type code, arrays among them, prints no value.
    default:
        break;
    }
}
