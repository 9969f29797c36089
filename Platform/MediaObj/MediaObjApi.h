#pragma once
// Export macro of the media library.
#define MEDIAOBJ_API __attribute__((visibility("default")))
