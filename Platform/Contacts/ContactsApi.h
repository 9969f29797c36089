#pragma once
// Export macro of the contacts library.
#define CONTACTS_API __attribute__((visibility("default")))
