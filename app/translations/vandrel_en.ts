<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CommandLine</name>
    <message>
        <source>命令行选项不正确！
%1</source>
        <translation>Invalid command-line options!
%1</translation>
    </message>
    <message>
        <source>界面语言只能是zh或en！
%1</source>
        <translation>The window&apos;s language can only be zh or en!
%1</translation>
    </message>
    <message>
        <source>只能打开一个项目文件夹！
%1</source>
        <translation>Only one project folder can be opened!
%1</translation>
    </message>
</context>
<context>
    <name>ConversionMessages</name>
    <message>
        <source>转换成功！</source>
        <translation>Conversion succeeded!</translation>
    </message>
    <message>
        <source>软件版本不正确！</source>
        <translation>Invalid software version!</translation>
    </message>
    <message>
        <source>程序起始地址不正确！</source>
        <translation>Invalid program start address!</translation>
    </message>
    <message>
        <source>原始.bin文件找不到！</source>
        <translation>Source .bin file not found!</translation>
    </message>
    <message>
        <source>原始.bin文件过大！</source>
        <translation>Source .bin file too large!</translation>
    </message>
    <message>
        <source>生成%1文件路径不正确！</source>
        <translation>Invalid path for the generated %1 file!</translation>
    </message>
    <message>
        <source>原始.bin文件读取失败！</source>
        <translation>Reading the source .bin file failed!</translation>
    </message>
    <message>
        <source>生成%1文件写入失败！</source>
        <translation>Writing the generated %1 file failed!</translation>
    </message>
    <message>
        <source>原始文件格式不正确！</source>
        <translation>Invalid source file format!</translation>
    </message>
    <message>
        <source>原始文件地址与起始地址不符！</source>
        <translation>The source file&apos;s address does not match the start address!</translation>
    </message>
    <message>
        <source>原始文件地址范围过大！</source>
        <translation>The source file&apos;s address range is too large!</translation>
    </message>
    <message>
        <source>原始文件数据重叠且不一致！</source>
        <translation>The source file&apos;s data overlaps and disagrees!</translation>
    </message>
    <message>
        <source>填充字节不正确！</source>
        <translation>Invalid fill byte!</translation>
    </message>
    <message>
        <source>转换已取消，原有文件未改动。</source>
        <translation>Conversion cancelled; the existing files are unchanged.</translation>
    </message>
    <message>
        <source>转换失败！</source>
        <translation>Conversion failed!</translation>
    </message>
    <message>
        <source>已写入：</source>
        <translation>Written:</translation>
    </message>
    <message>
        <source>新.bin文件大小：%1 字节</source>
        <translation>New .bin file size: %1 bytes</translation>
    </message>
    <message>
        <source>CRC-16：%1</source>
        <translation>CRC-16: %1</translation>
    </message>
    <message>
        <source>转换的参数不完整或不正确。</source>
        <translation>The conversion was given incomplete or wrong values.</translation>
    </message>
    <message>
        <source>软件版本须为0到65535之间的十进制整数。</source>
        <translation>The software version must be a whole decimal number from 0 to 65535.</translation>
    </message>
    <message>
        <source>起始地址须为不超过8位的十六进制数，且映像不能超出FFFFFFFF。</source>
        <translation>The start address must be a hexadecimal number of at most 8 digits, and the image must not run past FFFFFFFF.</translation>
    </message>
    <message>
        <source>填充字节须为00到FF之间的十六进制数。</source>
        <translation>The fill byte must be a hexadecimal number from 00 to FF.</translation>
    </message>
    <message>
        <source>VandrelSet.ini无法读取，或缺少所需的内容。</source>
        <translation>VandrelSet.ini cannot be read, or lacks what is needed.</translation>
    </message>
    <message>
        <source>原始文件不存在、不是普通文件或无法打开。</source>
        <translation>The source file does not exist, is not a regular file, or cannot be opened.</translation>
    </message>
    <message>
        <source>原始文件加上36字节后超出32位长度。</source>
        <translation>The source file plus 36 bytes does not fit a 32-bit length.</translation>
    </message>
    <message>
        <source>读取原始文件时出错，或原始文件在读取期间被改动。</source>
        <translation>Reading the source file failed, or the file changed while it was read.</translation>
    </message>
    <message>
        <source>原始文件不是有效的ELF、Intel HEX或S-record文件。</source>
        <translation>The source file is not a well-formed ELF, Intel HEX or S-record file.</translation>
    </message>
    <message>
        <source>原始文件中没有数据。</source>
        <translation>The source file holds no data.</translation>
    </message>
    <message>
        <source>原始文件的数据不是从起始地址加32字节处开始。</source>
        <translation>The source file&apos;s data does not start at the start address plus 32 bytes.</translation>
    </message>
    <message>
        <source>原始文件数据的地址范围超出上限。</source>
        <translation>The source file&apos;s data spans more addresses than allowed.</translation>
    </message>
    <message>
        <source>原始文件对同一地址给出了两个不同的值。</source>
        <translation>The source file gives two different values for the same address.</translation>
    </message>
    <message>
        <source>该路径不能写入%1文件：文件夹须存在，路径不能是原始文件、设置文件或另一个生成文件，也不能正由另一次转换写入。</source>
        <translation>The %1 file cannot be written here: the folder must exist, and the path must not be the source file, the settings file or another generated file, nor be written by another conversion.</translation>
    </message>
    <message>
        <source>写入%1文件或读回校验时出错，原有文件未改动。</source>
        <translation>Writing the %1 file or reading it back failed; the existing files are unchanged.</translation>
    </message>
    <message>
        <source>文件不存在。</source>
        <translation>The file does not exist.</translation>
    </message>
    <message>
        <source>路径无法访问（过长或无效）。</source>
        <translation>The path cannot be reached (too long or invalid).</translation>
    </message>
    <message>
        <source>不是普通文件（文件夹、管道或设备）。</source>
        <translation>Not a regular file (a folder, a pipe or a device).</translation>
    </message>
    <message>
        <source>文件无法读取。</source>
        <translation>The file cannot be read.</translation>
    </message>
    <message>
        <source>文件过大。</source>
        <translation>The file is too large.</translation>
    </message>
    <message>
        <source>文件无法写入。</source>
        <translation>The file cannot be written.</translation>
    </message>
    <message>
        <source>该位置已有文件。</source>
        <translation>A file already stands there.</translation>
    </message>
    <message>
        <source>密钥文件不正确。</source>
        <translation>The key file is not valid.</translation>
    </message>
    <message>
        <source>清单文件不正确。</source>
        <translation>The manifest is not valid.</translation>
    </message>
    <message>
        <source>检查未通过。</source>
        <translation>The check failed.</translation>
    </message>
    <message>
        <source>输出已被关闭。</source>
        <translation>The output was closed.</translation>
    </message>
    <message>
        <source>转换自身出错（内存不足或程序库异常），没有留下任何文件。</source>
        <translation>The conversion stopped on a fault of its own (no memory left, a library&apos;s exception); nothing was left behind.</translation>
    </message>
    <message>
        <source>文件：%1</source>
        <translation>File: %1</translation>
    </message>
    <message>
        <source>系统信息：%1</source>
        <translation>System message: %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>装置选择：</source>
        <translation>Device:</translation>
    </message>
    <message>
        <source>程序起始地址：</source>
        <translation>Program start address:</translation>
    </message>
    <message>
        <source>软件版本:</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <source>原始.bin文件路径：</source>
        <translation>Source .bin file path:</translation>
    </message>
    <message>
        <source>生成.bin文件路径：</source>
        <translation>Generated .bin file path:</translation>
    </message>
    <message>
        <source>生成.S19文件路径：</source>
        <translation>Generated .S19 file path:</translation>
    </message>
    <message>
        <source>转换</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>选择路径.bin</source>
        <translation>Choose the source .bin</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>%1 无法读取。</source>
        <translation>%1 cannot be read.</translation>
    </message>
    <message>
        <source>%1 中没有VandrelSet.ini文件。</source>
        <translation>There is no VandrelSet.ini in %1.</translation>
    </message>
    <message>
        <source>未打开项目！</source>
        <translation>No project is open!</translation>
    </message>
    <message>
        <source>装置、程序起始地址、软件版本和文件路径都来自项目的VandrelSet.ini文件。请点击“打开项目…”（%1）选择项目文件夹，或把项目文件夹拖到窗口上。</source>
        <translation>The devices, the program start address, the software version and the file paths come from the project&apos;s VandrelSet.ini. Click &quot;Open project…&quot; (%1) to choose a project folder, or drop a project folder on the window.</translation>
    </message>
</context>
<context>
    <name>ProjectBar</name>
    <message>
        <source>打开项目…</source>
        <translation>Open project…</translation>
    </message>
    <message>
        <source>项目：%1</source>
        <translation>Project: %1</translation>
    </message>
    <message>
        <source>未打开项目：%1 中没有VandrelSet.ini文件</source>
        <translation>No project open: no VandrelSet.ini in %1</translation>
    </message>
    <message>
        <source>未打开项目：%1 无法读取</source>
        <translation>No project open: %1 cannot be read</translation>
    </message>
    <message>
        <source>没有其他最近打开的项目</source>
        <translation>No other recent projects</translation>
    </message>
</context>
<context>
    <name>ProjectChooser</name>
    <message>
        <source>选择项目文件夹</source>
        <translation>Choose a project folder</translation>
    </message>
</context>
<context>
    <name>ProjectFolder</name>
    <message>
        <source>VandrelSet.ini文件无法读取！</source>
        <translation>VandrelSet.ini cannot be read!</translation>
    </message>
    <message>
        <source>项目文件夹找不到！</source>
        <translation>Project folder not found!</translation>
    </message>
    <message>
        <source>请打开项目文件夹或其中的VandrelSet.ini文件！</source>
        <translation>Please open a project folder or the VandrelSet.ini in it!</translation>
    </message>
    <message>
        <source>项目文件夹中没有VandrelSet.ini文件！</source>
        <translation>There is no VandrelSet.ini in the project folder!</translation>
    </message>
    <message>
        <source>项目文件夹无法打开！</source>
        <translation>The project folder cannot be opened!</translation>
    </message>
</context>
<context>
    <name>RunProgressDialog</name>
    <message>
        <source>正在转换…</source>
        <translation>Converting…</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>转换</source>
        <translation>Conversion</translation>
    </message>
</context>
</TS>
