<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ko">
<context>
    <name>kovany</name>
    <message>
        <source>번역됨</source>
        <translation>Translated</translation>
    </message>
    <message>
        <source>미완성</source>
        <translation type="unfinished">Unfinished</translation>
    </message>
</context>
</TS>
