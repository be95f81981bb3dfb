// Access to the embedded patch program images.
#include "USkerrowImage.h"

// These symbols mark the begin and end of the embedded bytes. Each image's length is end minus
// begin, and equal markers give an empty array.
extern "C" const char tess_skerrow_image_begin[];
extern "C" const char tess_skerrow_image_end[];
extern "C" const char tess_skerrow_windows_image_begin[];
extern "C" const char tess_skerrow_windows_image_end[];

QByteArray SkerrowImage()
{
    return QByteArray::fromRawData(tess_skerrow_image_begin, tess_skerrow_image_end - tess_skerrow_image_begin);
}

QByteArray SkerrowWindowsImage()
{
    return QByteArray::fromRawData(tess_skerrow_windows_image_begin, tess_skerrow_windows_image_end - tess_skerrow_windows_image_begin);
}
