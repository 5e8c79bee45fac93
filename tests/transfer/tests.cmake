# FTP send page and upload worker (none yet).
