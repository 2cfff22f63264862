// What the scenario programs of the sample schema share: the database each of them defines and
// works on, making and finding its customers by code, and a customer whose trigger refuses.
#ifndef TESSDB_TESTS_CUSTOMERSTEPS_H
#define TESSDB_TESTS_CUSTOMERSTEPS_H

#include <string>

#include "business.h"

// The program's database; each scenario program defines it.
extern d_Database database;

// A new customer of the active transaction with the code and the name.
inline Customer *newCustomer(d_ULong code, const char *name = "")
{
    Customer *customer = new (&database, "Customer") Customer;
    customer->code = code;
    customer->name = name;
    return customer;
}

// The stored customer with the code, as a query finds it (a null reference for none).
inline d_Ref<Customer> customerOf(d_ULong code)
{
    d_Extent<Customer> customers(&database);
    return customers.select_element(("Customer.code = " + std::to_string(code)).c_str());
}

// A customer whose commit of a change fails on its refusing trigger (3502).
class RefusingUpdate : public Customer {
public:
    bool d_afterUpdate() override { return false; }
};

#endif
