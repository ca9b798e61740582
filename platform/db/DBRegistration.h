#pragma once
// Makes the data-access classes known to the component streams (forms name them by class).
namespace vel {

// Registers the database, transaction, query, data set and data source classes and every
// field class; repeating it is harmless.
void RegisterDataAccessClasses();

} // namespace vel
