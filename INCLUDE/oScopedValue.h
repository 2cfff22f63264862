// Gives a variable a value for the length of a scope, and its former value back however the scope
// is left: a flag or a pointer that must not outlive what set it when an exception passes.
#ifndef TESSDB_OSCOPEDVALUE_H
#define TESSDB_OSCOPEDVALUE_H

template <class T> class oScopedValue {
public:
    oScopedValue(T &variable, T value) : variable(variable), former(variable) { variable = value; }
    ~oScopedValue() { variable = former; }
    oScopedValue(const oScopedValue &) = delete;
    oScopedValue &operator=(const oScopedValue &) = delete;

private:
    T &variable;
    T former;
};

#endif
