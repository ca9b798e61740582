#include "platform/vbscript/VbsObjects.h"
namespace vel::vbs {
ComPtr<IDispatch> NewFileSystemObject() { return {}; }
}
