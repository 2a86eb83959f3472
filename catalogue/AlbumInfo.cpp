#include "catalogue/AlbumInfo.h"
